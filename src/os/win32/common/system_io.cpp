// ReadFile and WriteFile on Windows; the positioned forms through an
// OVERLAPPED that carries the offset (the handle's own position then moves,
// which no caller of these relies on). write_now only writes where that
// cannot wait.
#include "common/system_io.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"

namespace vorlix {

namespace {

using win32::as_handle;

// The most one call moves: ReadFile and WriteFile count in a DWORD.
constexpr std::size_t kMostAtOnce = std::numeric_limits<DWORD>::max() / 2;

DWORD call_size(std::size_t n) {
  return static_cast<DWORD>(std::min(n, kMostAtOnce));
}

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

std::ptrdiff_t write_once(os::Handle h, std::string_view bytes) {
  DWORD written = 0;
  if (WriteFile(as_handle(h), bytes.data(), call_size(bytes.size()), &written, nullptr) == 0) {
    win32::set_errno_from_last_error();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(written);
}

std::ptrdiff_t write_some(os::Handle h, std::string_view bytes) {
  // Nothing interrupts a call here as a signal does on POSIX.
  return write_once(h, bytes);
}

std::ptrdiff_t read_some(os::Handle h, std::span<char> buffer) {
  DWORD got = 0;
  if (ReadFile(as_handle(h), buffer.data(), call_size(buffer.size()), &got, nullptr) == 0) {
    // The writer of a pipe closing it is the pipe's end, as on POSIX.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    win32::set_errno_from_last_error();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool write_all(os::Handle h, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::ptrdiff_t n = write_some(h, bytes);
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_full_at(os::Handle h, std::span<unsigned char> buffer, std::uint64_t offset) {
  while (!buffer.empty()) {
    OVERLAPPED o = at_offset(offset);
    DWORD got = 0;
    if (ReadFile(as_handle(h), buffer.data(), call_size(buffer.size()), &got, &o) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) {
        errno = 0;
      } else {
        win32::set_errno_from_last_error();
      }
      return false;
    }
    if (got == 0) {
      errno = 0;
      return false;
    }
    buffer = buffer.subspan(got);
    offset += got;
  }
  return true;
}

bool write_full_at(os::Handle h, std::span<const unsigned char> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    OVERLAPPED o = at_offset(offset);
    DWORD written = 0;
    if (WriteFile(as_handle(h), bytes.data(), call_size(bytes.size()), &written, &o) == 0) {
      win32::set_errno_from_last_error();
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes = bytes.subspan(written);
    offset += written;
  }
  return true;
}

bool rewind(os::Handle h) {
  LARGE_INTEGER start{};
  if (SetFilePointerEx(as_handle(h), start, nullptr, FILE_BEGIN) != 0) return true;
  win32::set_errno_from_last_error();
  return false;
}

void write_now(os::Handle /*h*/, std::string_view /*bytes*/) {
  // Nothing on Windows calls this: the console events' handlers run on a
  // thread of their own, so they write the console through its output
  // thread's queue (console/output_channel.cpp) and the log through its own
  // calls (system_log.cpp), and none of them may wait on a line. A handle
  // that must never hold its writer gets nothing, as a terminal with no
  // room would.
}

}  // namespace vorlix
