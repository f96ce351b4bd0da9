// The local console on Windows: the text form on whatever standard output
// is, until the console's own terminal is written.
#include "console/local_console.h"

#include "common/handles.h"
#include "common/shutdown.h"
#include "console/text_terminal.h"

namespace vorlix::console {

LocalConsole::LocalConsole(os::Handle out_fd, os::Handle /*in_fd*/, bool out_is_caller,
                           Flow /*flow*/)
    : out_fd_(out_fd) {
  // Windows: where GetConsoleMode(out) succeeds, the console: VT
  // processing on (SetConsoleMode(ENABLE_VIRTUAL_TERMINAL_PROCESSING),
  // SetConsoleOutputCP(CP_UTF8)) for an AnsiTerminal, else a terminal of
  // the console's attribute calls; its size from GetConsoleScreenBufferInfo's
  // window and the cursor from dwCursorPosition; the modes and code page
  // recorded for shutdown::restore().
  is_terminal_ = vorlix::is_terminal(out_fd);
  const Size size{80, 25};
  if (out_is_caller) {
    silent_now_ = true;  // the model alone, on the usual screen size
  } else {
    terminal_ = std::make_unique<TextTerminal>(out_fd);
  }
  console_ = std::make_unique<Console>(size, terminal_ ? *terminal_ : silent_, clock_, 1, 1);
}

LocalConsole::~LocalConsole() {
  console_->finish();
}

void LocalConsole::silence() {
  shutdown::operator_terminal(os::kNoHandle);
  silent_now_ = true;
  console_->attach(silent_);
}

}  // namespace vorlix::console
