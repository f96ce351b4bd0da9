#include "console/local_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/file_info.h"
#include "common/system_io.h"
#include "console/ansi_terminal.h"
#include "console/fd_writer.h"
#include "console/text_terminal.h"
#include "os/posix/common/open_fd.h"
#include "os/posix/common/shutdown.h"

namespace vorlix::console {

namespace {

constexpr int kReportTimeoutMs = 200;

bool same_terminal(int a, int b) {
  return isatty(a) != 0 && isatty(b) != 0 && same_open_file(a, b);
}

// The console's positions are 8-bit: a larger terminal is used up to 255
// cells each way, and the renderer is told the same size as the model.
Size terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return {std::min<int>(ws.ws_col, 255), std::min<int>(ws.ws_row, 255)};
  return {80, 25};
}

// Only the terminal's foreground process group may change its settings or
// read from it; anyone else is stopped by SIGTTOU or SIGTTIN.
bool in_foreground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group != -1 && group == getpgrp();
}

long elapsed_ms(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1'000'000;
}

// The terminal on fd as an open file of the program's own, non-blocking;
// invalid where that cannot be had (see local_console.h).
UniqueFd reopen_nonblocking(int fd) {
  // The indirect devices of major 5: /dev/tty (minor 0) opens the
  // controlling terminal, whichever it is now, and /dev/ptmx (minor 2) a
  // new pseudo-terminal.
  constexpr unsigned kTtyAuxMajor = 5;
  struct stat before {};
  if (fstat(fd, &before) != 0 || !S_ISCHR(before.st_mode)) return {};
  if (major(before.st_rdev) == kTtyAuxMajor &&
      (minor(before.st_rdev) == 0 || minor(before.st_rdev) == 2))
    return {};
  return open_anew_nonblocking(fd, O_WRONLY);
}

// Asks the terminal where its cursor is (DSR 6, answered by CPR
// "ESC [ row ; col R") and waits a short while for the answer. Gives false
// when there is none; the terminal's own settings are put back either way.
bool ask_cursor_position(int in_fd, AnsiTerminal& out, int& x, int& y) {
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // An end by a signal while the answer is awaited puts them back.
  shutdown::operator_settings_changed(in_fd, saved);
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) {
    shutdown::operator_settings_restored();
    return false;
  }

  bool ok = false;
  if (out.send_now("\x1b[6n")) {
    std::string answer;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      const long left = kReportTimeoutMs - elapsed_ms(start);
      if (left <= 0) break;
      pollfd p{in_fd, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char c = 0;
      if (read_some(in_fd, {&c, 1}) != 1) break;
      answer.push_back(c);
      if (c == 'R' || answer.size() > 32) break;
    }
    const auto esc = answer.rfind("\x1b[");
    int row = 0;
    int col = 0;
    char r = 0;
    if (esc != std::string::npos &&
        sscanf(answer.c_str() + esc + 2, "%d;%d%c", &row, &col, &r) == 3 && r == 'R') {
      y = row;
      x = col;
      ok = true;
    }
  }
  tcsetattr(in_fd, TCSANOW, &saved);
  shutdown::operator_settings_restored();
  return ok;
}

}  // namespace

LocalConsole::LocalConsole(os::Handle out_fd, os::Handle in_fd, bool out_is_caller, Flow flow)
    : out_fd_(out_fd), is_terminal_(isatty(out_fd) != 0) {
  Size size{80, 25};
  int x = 1;
  int y = 1;
  if (out_is_caller) {
    silent_now_ = true;  // the model alone, on the usual screen size
  } else if (is_terminal_) {
    size = terminal_size(out_fd);
    if (flow == Flow::never_wait) own_out_ = reopen_nonblocking(out_fd);
    const int write_fd = own_out_ ? own_out_.get() : out_fd;
    auto ansi = std::make_unique<AnsiTerminal>(write_fd, size.width, size.height, flow);
    if (same_terminal(in_fd, out_fd) && in_foreground(in_fd))
      (void)ask_cursor_position(in_fd, *ansi, x, y);
    terminal_ = std::move(ansi);
    // An end by a signal gives it back its colours and its cursor.
    shutdown::operator_terminal(write_fd);
  } else {
    terminal_ = std::make_unique<TextTerminal>(out_fd);
  }
  console_ = std::make_unique<Console>(size, terminal_ ? *terminal_ : silent_, clock_, x, y);
}

// However the program ends (a complete run, an operator message), the
// terminal is left usable: its own colours, a visible cursor. Cells and
// cursor position stay.
LocalConsole::~LocalConsole() {
  console_->finish();
}

void LocalConsole::silence() {
  shutdown::operator_terminal(-1);
  silent_now_ = true;
  console_->attach(silent_);
}

}  // namespace vorlix::console
