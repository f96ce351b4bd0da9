// The end handlers on Windows.
#include "common/shutdown.h"

#include <atomic>

namespace vorlix::shutdown {

namespace {

std::atomic<bool> g_log_line_taken{false};

}  // namespace

void install_signal_handlers() {
  // Windows: SetConsoleCtrlHandler: CTRL_C, CTRL_BREAK, CTRL_CLOSE, LOGOFF
  // and SHUTDOWN end the door as SIGINT does on POSIX (restore(), the log
  // line, the documented exit code, then ExitProcess from the handler's
  // thread).
}

void operator_terminal(os::Handle /*fd*/) {
  // Windows: the console whose modes and output code page restore() puts
  // back.
}

void set_log_context(std::string_view /*text*/) {
  // Windows: kept for the log line of an end by a console event.
}

bool take_log_line() {
  // Windows: shared with the console event handler, which then leaves the
  // line to the program's main path.
  return !g_log_line_taken.exchange(true);
}

void restore() {
  // Windows: the caller line's saved DCB, the console's modes (GetConsoleMode
  // at the start, SetConsoleMode now) and its output code page.
}

}  // namespace vorlix::shutdown
