// The one handler of the console's ending events, and the cleanups that
// hang on it: the list of temporary files a tool must not leave behind
// (common/temp_files.h) and the door's record of what every end puts back
// (common/shutdown.h). Each part adds its cleanup; none installs a handler
// of its own, so that none can take an event from another. The Windows
// twin of src/os/posix/common/signal_chain.h.
//
// The events: Ctrl-C, Ctrl-Break, the console window closed, the user
// logging off, the system shutting down (SetConsoleCtrlHandler). The
// system calls the handler on a thread of its own, while the program's
// other threads go on. What the handler does with an event:
//  1. A logoff seen in the services' session (session 0) is another
//     user's: the program's own session is not ending. It is ignored.
//  2. The first end takes the program: this handler's, another event's
//     handler, or the program's main path (claim_end()). A handler that
//     comes later waits until the end that was taken ends the process
//     (for a closed console the system allows some seconds).
//  3. It waits while a temporary file is being made and listed
//     (SignalsHeld), then runs the cleanups, the one added last first.
//  4. The program ends with kEndedByEvent, the code Windows itself gives a
//     console program that an event ended.
// A Ctrl-C the parent told its children to ignore (a new process group,
// SetConsoleCtrlHandler(NULL, TRUE)) never comes: it stays ignored.
//
// Calling sequence, once, early in main:
//   signal_chain::add_cleanup(&put_my_things_back);
//   signal_chain::catch_events();
//   ...
//   if (signal_chain::claim_end()) ...   // only a program that ends in words of its own
//
// Errors: none are reported; a cleanup beyond kMaxCleanups is not added.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace vorlix::signal_chain {

// Runs on the handler's thread, before the program ends by event (one of
// the CTRL_*_EVENT values). It must not wait for long: a closed console
// gives the whole end about five seconds.
using Cleanup = void (*)(DWORD event);

inline constexpr std::size_t kMaxCleanups = 4;

// STATUS_CONTROL_C_EXIT: the exit code of a program that an ending event
// ended (a parent under wine sees its low byte, 58).
inline constexpr DWORD kEndedByEvent = 0xC000013A;

// Adds fn to the chain; adding it again changes nothing. False when the
// chain is full.
bool add_cleanup(Cleanup fn);

// Puts the chain's handler on the console's events; once.
void catch_events();

// The program ends by itself from now on: true when that end is its own.
// False only after a handler took the end first and did not end the
// process within a few seconds (it always does, at once). Events that
// come later wait for this end.
[[nodiscard]] bool claim_end();

// The event's name in the log: the name of the POSIX signal that the same
// happening sends there (Ctrl-C SIGINT, a closed terminal and a logoff
// SIGHUP, a shutdown SIGTERM), and the C runtime's SIGBREAK for
// Ctrl-Break, which has none.
[[nodiscard]] std::string_view signal_name_of(DWORD event);

// While one lives, the handler waits before it runs the cleanups: a
// temporary file is made and listed in between, so that it is never left
// made but unlisted.
class SignalsHeld {
 public:
  SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld();
};

}  // namespace vorlix::signal_chain
