// read(2), write(2), pread(2) and pwrite(2), each retried after EINTR where
// the caller wants it so; write_now only calls what POSIX.1 lets a signal
// handler call (poll, write).
#include "common/system_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorlix {

std::ptrdiff_t write_once(os::Handle h, std::string_view bytes) {
  return ::write(h, bytes.data(), bytes.size());
}

std::ptrdiff_t write_some(os::Handle h, std::string_view bytes) {
  for (;;) {
    const ssize_t n = ::write(h, bytes.data(), bytes.size());
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::ptrdiff_t read_some(os::Handle h, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(h, buffer.data(), buffer.size());
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool write_all(os::Handle h, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::ptrdiff_t n = write_some(h, bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{h, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

bool read_full_at(os::Handle h, std::span<unsigned char> buffer, std::uint64_t offset) {
  while (!buffer.empty()) {
    const ssize_t n = ::pread(h, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = 0;
      return false;
    }
    buffer = buffer.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool write_full_at(os::Handle h, std::span<const unsigned char> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(h, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool rewind(os::Handle h) {
  return ::lseek(h, 0, SEEK_SET) == 0;
}

void write_now(os::Handle h, std::string_view bytes) {
  // A terminal with room for output (POLLOUT) takes a few bytes at once,
  // whether the descriptor is blocking or not; one that is held (XOFF) or
  // full gets nothing.
  const int saved = errno;
  pollfd p{h, POLLOUT, 0};
  if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(h, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  errno = saved;
}

}  // namespace vorlix
