// The local console of a running program: the terminal on standard output
// when there is one (its size from TIOCGWINSZ, its cursor from a cursor
// position report), the plain text form when standard output is something
// else, and nothing at all when told that standard output is the caller's
// line.
#pragma once

#include <memory>

#include "console/clock.h"
#include "console/console.h"
#include "console/terminal.h"

namespace vorlix::console {

class LocalConsole {
 public:
  // Looks at out_fd (and at in_fd, for the cursor position report). When
  // out_is_caller, out_fd is the caller's line: nothing is ever written to
  // it and nothing read from in_fd, from the first byte on.
  explicit LocalConsole(int out_fd = 1, int in_fd = 0, bool out_is_caller = false);
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;
  // Finishes the console (Console::finish): the terminal is usable again.
  ~LocalConsole();

  Console& console() { return *console_; }
  Clock& clock() { return clock_; }
  [[nodiscard]] int out_fd() const { return out_fd_; }
  [[nodiscard]] bool is_terminal() const { return is_terminal_; }

  // From now on nothing is written to the output (the model goes on): used
  // when the output is the very device the caller is on.
  void silence();
  [[nodiscard]] bool silent() const { return silent_now_; }

 private:
  int out_fd_;
  bool is_terminal_ = false;
  bool silent_now_ = false;
  MonotonicClock clock_;
  std::unique_ptr<Terminal> terminal_;
  Terminal silent_;
  std::unique_ptr<Console> console_;
};

}  // namespace vorlix::console
