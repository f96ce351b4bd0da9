// open_line on Windows: from what the door information file names to an
// open line.
#include <windows.h>
#include <winsock2.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/shutdown.h"
#include "doorlink/line_device.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"
#include "os/win32/doorlink/devices.h"

namespace vorlix::doorlink {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// True when path names the null device as the system reads device names:
// NUL in any case, in the device namespace (\\.\NUL) or in any folder, with
// a colon or any extension after it.
bool names_null_device(std::string_view path) {
  const std::size_t folder = path.find_last_of("\\/");
  std::string_view name = folder == std::string_view::npos ? path : path.substr(folder + 1);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return equal_ignoring_case(name, "NUL");
}

// A handle of the door's own on what h is open on.
HANDLE own_duplicate(HANDLE h) {
  HANDLE own = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &own, 0, FALSE,
                      DUPLICATE_SAME_ACCESS) != 0)
    return own;
  win32::set_errno_from_last_error();
  return nullptr;
}

// A device by path: a serial port, opened for overlapped I/O, without
// sharing (as every port is opened). Anything else is closed untouched.
std::unique_ptr<LineDevice> open_device(const std::string& path, const LineOptions& options) {
  if (names_null_device(path)) return null_line();
  const HANDLE port = CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    win32::set_errno_from_last_error();
    return nullptr;
  }
  // A port name the system has no port for may still open as a device of
  // no type; a file or a pipe named as a port is no port either.
  if (!is_serial_port(port)) {
    CloseHandle(port);
    errno = ENODEV;
    return nullptr;
  }
  return adopt_serial_port(port, options);
}

std::unique_ptr<LineDevice> open_standard_output(const LineOptions& options) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return nullptr;
  }
  const DWORD type = GetFileType(out);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    errno = EBADF;  // nothing there
    return nullptr;
  }
  if (type == FILE_TYPE_PIPE && sockets_ready()) {
    // The host speaks for the connection: no telnet escape here.
    const SOCKET s = own_socket_of(out);
    if (s != INVALID_SOCKET) return adopt_socket(s, false, options);
  }
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
    errno = ENODEV;  // a disk file is no caller
    return nullptr;
  }
  const HANDLE own = own_duplicate(out);
  if (own == nullptr) return nullptr;
  if (type == FILE_TYPE_PIPE) return adopt_handle(own, HandleKind::pipe, options);
  if (is_serial_port(own)) return adopt_serial_port(own, options);
  DWORD mode = 0;
  return adopt_handle(
      own, GetConsoleMode(own, &mode) != 0 ? HandleKind::console : HandleKind::character_device,
      options);
}

std::unique_ptr<LineDevice> open_handed_down(const LineTarget& target, const LineOptions& options) {
  const HANDLE h = win32::as_handle(target.fd);
  DWORD flags = 0;
  if (!os::is_valid(target.fd) || GetHandleInformation(h, &flags) == 0) {
    errno = EBADF;
    return nullptr;
  }
  if (target.kind == LineTarget::Kind::terminal) {
    if (!is_serial_port(h)) {
      errno = ENOTTY;
      return nullptr;
    }
    return adopt_serial_port(h, options);
  }
  if (!sockets_ready()) return nullptr;
  const SOCKET s = own_socket_of(h);
  if (s == INVALID_SOCKET) return nullptr;
  // The handed-down handle has done its part; the socket layer of this
  // process may not know it as a socket, so it may have to be closed as a
  // handle.
  if (closesocket(win32::as_socket(target.fd)) != 0) CloseHandle(h);
  return adopt_socket(s, true, options);
}

}  // namespace

std::unique_ptr<LineDevice> open_line(const LineTarget& target, const LineOptions& options) {
  using Kind = LineTarget::Kind;
  if (target.kind == Kind::null_device) return null_line();
  // From here on a console event ends the door with the line put back.
  shutdown::install_signal_handlers();
  switch (target.kind) {
    case Kind::device:
      return open_device(target.path, options);
    case Kind::standard_output:
      return open_standard_output(options);
    case Kind::socket:
    case Kind::terminal:
      return open_handed_down(target, options);
    case Kind::null_device:
      break;
  }
  return nullptr;
}

std::unique_ptr<LineDevice> open_line_device(const std::string& path) {
  return open_line({LineTarget::Kind::device, path, os::kNoHandle});
}

}  // namespace vorlix::doorlink
