// The local console on Windows: the console on standard output when there
// is one, the text form on a pipe or a file, nothing for a caller on
// standard output.
//
// The console is drawn by the same ANSI terminal as on POSIX; its bytes
// reach the console as console_output.h carries them out: as Virtual
// Terminal sequences where the console takes them (the output mode gains
// ENABLE_VIRTUAL_TERMINAL_PROCESSING for the run), with the console's own
// calls where it does not (the mode is then off for the run, should a
// console have taken it without carrying the sequences out). Its size is the screen buffer's
// window, the cursor's place the buffer's cursor (no report to ask for). With Flow::never_wait the
// console's writer thread does the writing (console_writer.h), so a console frozen by a selection
// never holds the program. The output mode and code page are put back at every end: by the end's
// restore() for the door, by the destructor otherwise.
#include "console/local_console.h"

#include <windows.h>

#include <algorithm>

#include "console/ansi_terminal.h"
#include "console/text_terminal.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/shutdown.h"
#include "os/win32/console/console_output.h"
#include "os/win32/console/console_writer.h"

namespace vorlix::console {

namespace {

// The console's positions are 8-bit: a larger window is used up to 255
// cells each way.
struct Window {
  Size size{80, 25};
  int x = 1;
  int y = 1;
};

Window window_of(HANDLE out) {
  Window w;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(out, &info) == 0) return w;
  const SMALL_RECT& r = info.srWindow;
  w.size = {std::clamp(r.Right - r.Left + 1, 1, 255), std::clamp(r.Bottom - r.Top + 1, 1, 255)};
  w.x = std::clamp(info.dwCursorPosition.X - r.Left + 1, 1, w.size.width);
  w.y = std::clamp(info.dwCursorPosition.Y - r.Top + 1, 1, w.size.height);
  return w;
}

}  // namespace

LocalConsole::LocalConsole(os::Handle out_fd, os::Handle /*in_fd*/, bool out_is_caller, Flow flow)
    : out_fd_(out_fd) {
  is_terminal_ = vorlix::is_terminal(out_fd);
  Window window;
  if (out_is_caller) {
    silent_now_ = true;  // the model alone, on the usual screen size
  } else if (is_terminal_) {
    const HANDLE out = vorlix::win32::as_handle(out_fd);
    shutdown::ConsoleSettings saved{out_fd, 0, GetConsoleOutputCP()};
    (void)GetConsoleMode(out, &saved.mode);
    // Recorded before it changes: an end from now on puts it back.
    shutdown::operator_console_changed(saved);
    // The sequences where the console carries them out, its calls where
    // not (the mode off, whatever the door found).
    const DWORD vt = ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    const DWORD mode = win32::console_takes_vt_sequences() ? saved.mode | vt : saved.mode & ~vt;
    if (mode != saved.mode) (void)SetConsoleMode(out, mode);
    window = window_of(out);
    terminal_ = std::make_unique<AnsiTerminal>(out_fd, window.size.width, window.size.height, flow);
    shutdown::set_console_end(&win32::end_console);
    // An end by an event gives it back its colours and its cursor.
    shutdown::operator_terminal(out_fd);
  } else {
    terminal_ = std::make_unique<TextTerminal>(out_fd);
  }
  console_ = std::make_unique<Console>(window.size, terminal_ ? *terminal_ : silent_, clock_,
                                       window.x, window.y);
}

// However the program ends, the console is left usable: its own colours, a
// visible cursor, its mode and code page. Cells and cursor position stay.
LocalConsole::~LocalConsole() {
  console_->finish();
  console_.reset();
  terminal_.reset();  // its last piece written, or left to a console that holds it
  if (shutdown::ConsoleSettings saved; shutdown::take_console_settings(saved))
    win32::end_console(os::kNoHandle, &saved, shutdown::kConsoleEndWaitMs);
}

void LocalConsole::silence() {
  shutdown::operator_terminal(os::kNoHandle);
  silent_now_ = true;
  console_->attach(silent_);
}

}  // namespace vorlix::console
