// The remote line's real device: a serial port, a pseudo-terminal or
// /dev/null, opened as platform rules for a door require.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"
#include "common/write_all.h"
#include "doorlink/line_device.h"

namespace vorlix::doorlink {

namespace {

// Set by SIGHUP while a line is open: the caller's side hung up.
volatile sig_atomic_t g_hangup = 0;

extern "C" void note_hangup(int /*signal*/) { g_hangup = 1; }

class CharDevice final : public LineDevice {
 public:
  explicit CharDevice(UniqueFd fd) : fd_(std::move(fd)) {
    if (tcgetattr(fd_.get(), &saved_) == 0) {
      is_terminal_ = true;
      termios raw = saved_;
      cfmakeraw(&raw);  // every byte passes unchanged; the speed stays
      raw.c_cflag |= CLOCAL;
      raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      (void)tcsetattr(fd_.get(), TCSANOW, &raw);
    }
    g_hangup = 0;
    struct sigaction on_hup {};
    on_hup.sa_handler = note_hangup;
    sigemptyset(&on_hup.sa_mask);
    on_hup.sa_flags = SA_RESTART;
    hup_installed_ = sigaction(SIGHUP, &on_hup, &old_hup_) == 0;
  }

  ~CharDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    return vorlix::write_all(fd_.get(), std::string_view(bytes.data(), bytes.size())) ? 0 : errno;
  }

  int drain() override {
    if (!is_terminal_) return 0;
    while (tcdrain(fd_.get()) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  int carrier() override {
    if (g_hangup) return 0;
    int lines = 0;
    if (ioctl(fd_.get(), TIOCMGET, &lines) == 0) return (lines & TIOCM_CD) ? 1 : 0;
    // No modem lines (a pseudo-terminal): present until the other side hangs up.
    pollfd p{fd_.get(), POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) return 0;
    return 1;
  }

  int close() override {
    if (!fd_) return -1;
    if (is_terminal_) {
      termios back = saved_;
      back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
      (void)tcsetattr(fd_.get(), TCSANOW, &back);
    }
    if (hup_installed_) {
      (void)sigaction(SIGHUP, &old_hup_, nullptr);
      hup_installed_ = false;
    }
    return fd_.close();
  }

  [[nodiscard]] bool is_device_of(int fd) const override {
    return fd_ && same_character_device(fd_.get(), fd);
  }

 private:
  UniqueFd fd_;
  bool is_terminal_ = false;
  termios saved_{};
  struct sigaction old_hup_ {};
  bool hup_installed_ = false;
};

}  // namespace

bool same_character_device(int fd_a, int fd_b) {
  struct stat a {};
  struct stat b {};
  return fstat(fd_a, &a) == 0 && fstat(fd_b, &b) == 0 && S_ISCHR(a.st_mode) &&
         S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

std::unique_ptr<LineDevice> open_line_device(const std::string& path) {
  // Non-blocking, so that opening a serial port never waits for a carrier.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return nullptr;
  if (!S_ISCHR(st.st_mode)) {
    errno = ENODEV;  // a file or a pipe named as a port is left untouched
    return nullptr;
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  return std::make_unique<CharDevice>(std::move(fd));
}

}  // namespace vorlix::doorlink
