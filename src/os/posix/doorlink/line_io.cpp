#include "os/posix/doorlink/line_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/system_io.h"
#include "doorlink/line_device.h"
#include "os/posix/common/shutdown.h"
#include "os/posix/doorlink/watchdog.h"

namespace vorlix::doorlink {

namespace {

using Clock = std::chrono::steady_clock;

// The time left before the line counts as stalled, at least 1 ms while any
// is left; zero or less when it is up.
std::chrono::milliseconds time_left(Clock::time_point last_progress,
                                    std::chrono::milliseconds limit) {
  const auto left = limit - (Clock::now() - last_progress);
  return std::chrono::ceil<std::chrono::milliseconds>(left);
}

// One write, an interruption given back: the loop decides what it means
// (the watchdog's time, a hangup).
std::ptrdiff_t write_once(const LineFd& line, std::string_view bytes) {
  if (line.socket) return ::send(line.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return vorlix::write_once(line.fd, bytes);
}

int output_queue(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

}  // namespace

int write_watched(const LineFd& line, std::string_view bytes) {
  // When the line last took a byte, or began to make the write wait: read
  // from the clock only once a write does not go through at once, so that
  // the common write costs one system call.
  std::optional<Clock::time_point> since;
  const auto left = [&] {
    if (!since) since = Clock::now();
    return time_left(*since, line.stall_limit);
  };
  while (!bytes.empty()) {
    if (shutdown::hangup_seen()) return kCarrierLost;
    std::ptrdiff_t n = 0;
    if (line.nonblocking || line.socket) {
      n = write_once(line, bytes);
    } else {
      const auto time = left();
      if (time.count() <= 0) return kLineStalled;
      const Watchdog dog(time);
      n = write_once(line, bytes);
    }
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      since.reset();
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // No room: wait for some, at most until the line counts as stalled. A
    // peer that half-closed the line has hung up, as a pause sees it; one
    // that closed or reset it shows in the next write, as a line gone.
    const auto time = left();
    if (time.count() <= 0) return kLineStalled;
    pollfd p{line.fd, static_cast<short>(POLLOUT | line.hangup_events), 0};
    if (::poll(&p, 1, static_cast<int>(time.count())) > 0 &&
        (p.revents & line.hangup_events) != 0 && (p.revents & (POLLHUP | POLLERR)) == 0)
      return kCarrierLost;
  }
  return 0;
}

int drain_watched(const LineFd& line) {
  auto last_progress = Clock::now();
  int queued = output_queue(line.fd);
  for (;;) {
    if (shutdown::hangup_seen()) return kCarrierLost;
    const auto left = time_left(last_progress, line.stall_limit);
    if (left.count() <= 0) return kLineStalled;
    int r = 0;
    {
      const Watchdog dog(left);
      r = ::tcdrain(line.fd);
    }
    if (r == 0) return 0;
    if (errno != EINTR) return errno;
    const int now = output_queue(line.fd);
    if (now >= 0 && (queued < 0 || now < queued)) last_progress = Clock::now();
    queued = now;
  }
}

}  // namespace vorlix::doorlink
