// The remote line on a character device: a serial port, a pseudo-terminal,
// /dev/null, or a terminal the host handed down.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/shutdown.h"
#include "common/unique_fd.h"
#include "doorlink/devices.h"
#include "doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

// The slave side of a Unix 98 pseudo-terminal (/dev/pts/N): majors 136 to
// 143 on Linux.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

bool is_pty_slave(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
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

  ~CharDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    const int r = write_watched(line_, std::string_view(bytes.data(), bytes.size()));
    sent_ = r == 0;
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
    if (!is_pty_ && ioctl(line_.fd, TIOCMGET, &lines) == 0) return (lines & TIOCM_CD) ? 1 : 0;
    // No modem lines (a pseudo-terminal): present until the other side hangs up.
    pollfd p{line_.fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) return 0;
    return 1;
  }

  void discard_pending() override {
    // Nobody is left to receive it, and a serial port's close would wait
    // for it to drain.
    if (is_terminal_) (void)tcflush(line_.fd, TCOFLUSH);
  }

  int close() override {
    if (!own_.fd) return -1;
    if (is_terminal_) (void)tcsetattr(line_.fd, TCSANOW, &back_);
    if (watched_) shutdown::forget_caller_line();
    own_.handed_down.reset();
    return own_.fd.close();
  }

  [[nodiscard]] bool is_device_of(int fd) const override {
    return own_.fd && same_open_file(own_.fd.get(), fd);
  }

 private:
  OwnDescriptor own_;
  bool watched_;
  LineFd line_;
  bool is_terminal_ = false;
  bool is_pty_ = false;
  bool sent_ = false;  // the last write handed every byte over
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
