// The local console of a running program: the terminal on standard output
// when there is one (its size and its cursor as the system tells them), the
// plain text form when standard output is something else, and nothing at
// all when told that standard output is the caller's line. Which terminal
// and how it is reached is the system's (src/os/posix/console/
// local_console.cpp).
//
// On POSIX
// --------
//
// The size from TIOCGWINSZ, the cursor from a cursor position report. With
// Flow::never_wait (the door), the terminal never holds the program
// (fd_writer.h). It is written through an open file of the program's own,
// opened anew through /proc/self/fd in non-blocking mode, so that the flags
// of the descriptor the shell shares never change. Where the terminal
// cannot be opened so (no /proc, a terminal of another user's, or a device
// that would open another terminal: /dev/tty, /dev/ptmx), the shared
// descriptor is used as it is, written only when the terminal has room.
#pragma once

#include <memory>

#include "base/clock.h"
#include "common/handles.h"
#include "common/unique_fd.h"
#include "console/console.h"
#include "console/fd_writer.h"
#include "console/terminal.h"

namespace vorlix::console {

class LocalConsole {
 public:
  // Looks at out_fd (and at in_fd, for the cursor position report). When
  // out_is_caller, out_fd is the caller's line: nothing is ever written to
  // it and nothing read from in_fd, from the first byte on. flow is how a
  // terminal on out_fd is written.
  explicit LocalConsole(os::Handle out_fd = standard_output(), os::Handle in_fd = standard_input(),
                        bool out_is_caller = false, Flow flow = Flow::wait);
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;
  // Finishes the console (Console::finish): the terminal is usable again.
  ~LocalConsole();

  Console& console() { return *console_; }
  base::Clock& clock() { return clock_; }
  [[nodiscard]] os::Handle out_fd() const { return out_fd_; }
  [[nodiscard]] bool is_terminal() const { return is_terminal_; }

  // From now on nothing is written to the output (the model goes on): used
  // when the output is the very device the caller is on.
  void silence();
  [[nodiscard]] bool silent() const { return silent_now_; }

 private:
  os::Handle out_fd_;
  UniqueFd own_out_;  // the terminal opened anew, non-blocking, when never_wait
  bool is_terminal_ = false;
  bool silent_now_ = false;
  base::MonotonicClock clock_;
  std::unique_ptr<Terminal> terminal_;
  Terminal silent_;
  std::unique_ptr<Console> console_;
};

}  // namespace vorlix::console
