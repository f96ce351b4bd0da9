// The remote line on a character device: a serial port, a pseudo-terminal,
// /dev/null, or a terminal the host handed down.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "common/unique_fd.h"
#include "os/posix/common/shutdown.h"
#include "os/posix/doorlink/devices.h"
#include "os/posix/doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

// The slave side of a Unix 98 pseudo-terminal (/dev/pts/N): majors 136 to
// 143 on Linux.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// How long the door stays after its last write to a pseudo-terminal that a
// host relays (a telnet or SSH front end). Such a host ends the call when
// the door ends, and what it has not yet read from its side by then is lost
// (inetutils-telnetd drops it). Nothing on the door's side tells when the
// other side has read: the slave's TIOCOUTQ and FIONREAD stay 0 and it polls
// writable while the master holds unread bytes. So the door waits this
// long after its last write; a host reads within a millisecond when idle.
constexpr std::chrono::milliseconds kRelayLinger{250};

bool is_pty_slave(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}

// Sleeps until `when` on the monotonic clock (what steady_clock reads on
// Linux), resumed after signals unless the caller hung up meanwhile.
void wait_until(std::chrono::steady_clock::time_point when) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  const timespec deadline{static_cast<time_t>(ns.count() / 1'000'000'000),
                          static_cast<long>(ns.count() % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR &&
         !shutdown::hangup_seen()) {
  }
}

class CharDevice final : public LineDevice {
 public:
  CharDevice(OwnDescriptor own, bool watched, const LineOptions& options)
      : own_(std::move(own)), watched_(watched) {
    line_.fd = own_.fd.get();
    line_.nonblocking = own_.nonblocking;
    line_.stall_limit = options.stall_limit;
    if (tcgetattr(line_.fd, &saved_) == 0) {
      is_terminal_ = true;
      is_pty_ = is_pty_slave(line_.fd);
      linger_ = is_pty_ && own_.host_made;
      termios raw = saved_;
      cfmakeraw(&raw);  // every byte passes unchanged; the speed stays
      raw.c_cflag |= CLOCAL;
      raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      // Recorded before the change, so that an end by a signal puts the old
      // settings back whenever it comes.
      back_ = saved_;
      back_.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      if (watched_) shutdown::watch_caller_line(line_.fd, &back_);
      (void)tcsetattr(line_.fd, TCSANOW, &raw);
    } else if (watched_) {
      shutdown::watch_caller_line(line_.fd, nullptr);
    }
  }

  CharDevice(const CharDevice&) = delete;
  CharDevice& operator=(const CharDevice&) = delete;
  ~CharDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    const int r = write_watched(line_, std::string_view(bytes.data(), bytes.size()));
    sent_ = r == 0;
    if (linger_ && sent_ && !bytes.empty()) last_write_ = std::chrono::steady_clock::now();
    return r;
  }

  int drain() override {
    if (!is_terminal_) return 0;
    // On a pseudo-terminal a write that has returned has already put its
    // bytes into the other side's input: there is nothing to wait for, and
    // the drain would be a system call for nothing in every flush. A drain
    // with no write just before it still asks the device, so that a line
    // hung up meanwhile is reported as before.
    if (is_pty_ && std::exchange(sent_, false)) return 0;
    return drain_watched(line_);
  }

  int carrier() override {
    if (watched_ && shutdown::hangup_seen()) return 0;
    int lines = 0;
    // A pseudo-terminal has no modem lines: no TIOCMGET to fail every time.
    if (!is_pty_ && ioctl(line_.fd, TIOCMGET, &lines) == 0) return (lines & TIOCM_CD) != 0 ? 1 : 0;
    // No modem lines (a pseudo-terminal): present until the other side hangs up.
    pollfd p{line_.fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0) return 0;
    return 1;
  }

  [[nodiscard]] HangupPoll hangup_poll() const override {
    // A pseudo-terminal whose other side closed shows POLLHUP; a serial
    // port's DCD shows in no poll and is read by carrier().
    return watched_ ? HangupPoll{line_.fd, 0} : HangupPoll{};
  }

  void discard_pending() override {
    // Nobody is left to receive it, and a serial port's close would wait
    // for it to drain.
    if (is_terminal_) (void)tcflush(line_.fd, TCOFLUSH);
    last_write_.reset();
  }

  int close() override {
    if (!own_.fd) return -1;
    if (last_write_ && carrier() == 1) wait_until(*last_write_ + kRelayLinger);
    if (is_terminal_) (void)tcsetattr(line_.fd, TCSANOW, &back_);
    return own_.close(watched_);
  }

  [[nodiscard]] bool is_device_of(os::Handle fd) const override { return own_.is_open_on(fd); }

  [[nodiscard]] std::chrono::milliseconds stall_limit() const override { return line_.stall_limit; }

 private:
  OwnDescriptor own_;
  bool watched_;
  LineFd line_;
  bool is_terminal_ = false;
  bool is_pty_ = false;
  bool sent_ = false;    // the last write handed every byte over
  bool linger_ = false;  // a pseudo-terminal a host relays: see kRelayLinger
  std::optional<std::chrono::steady_clock::time_point> last_write_;
  termios saved_{};
  termios back_{};  // saved_, HUPCL cleared: what the close puts back
};

}  // namespace

std::unique_ptr<LineDevice> open_char_device(const std::string& path, bool watched,
                                             const LineOptions& options) {
  // Non-blocking, so that opening a serial port never waits for a carrier;
  // it stays so, and the writes wait in poll(2) with a time-out.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return nullptr;
  if (!S_ISCHR(st.st_mode)) {
    errno = ENODEV;  // a file or a pipe named as a port is left untouched
    return nullptr;
  }
  return adopt_char_device(OwnDescriptor{std::move(fd), true, {}}, watched, options);
}

std::unique_ptr<LineDevice> adopt_char_device(OwnDescriptor own, bool watched,
                                              const LineOptions& options) {
  return std::make_unique<CharDevice>(std::move(own), watched, options);
}

}  // namespace vorlix::doorlink
