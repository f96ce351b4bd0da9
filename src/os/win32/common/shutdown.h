// The door's end handlers on Windows (common/shutdown.h is what every part
// sees), and the part of the record that holds the operator's console (its
// output mode and code page). The caller's line keeps its own part of the
// record, which restore() puts back first.
//
// The ending events are the console's (signal_chain.h): Ctrl-C, Ctrl-Break,
// the console closed, a logoff, a shutdown. Each ends the door at once:
// restore(), one log line ("ended by signal SIGINT; ..."), then the process
// ends with signal_chain::kEndedByEvent. The handler runs on a thread of
// its own while the program's threads go on, so the record's parts are
// published whole before they are marked valid, restore() runs once and a
// second caller waits until the first is done, and once the program has
// taken the run's log line an event waits for the program's own end.
//
// Nothing the end does waits for long: the console's last work (its colours
// and cursor, its mode and code page) is done on the console's writer
// (console/output_channel.h), which a console frozen by a selection holds,
// and waited for a quarter of a second at the most.
#pragma once

#include <windows.h>

#include "common/shutdown.h"

namespace vorlix::shutdown {

// The operator's console as the door found it.
struct ConsoleSettings {
  os::Handle out = os::kNoHandle;
  DWORD mode = 0;      // GetConsoleMode of the output
  UINT code_page = 0;  // GetConsoleOutputCP
};

// The door changed the console's settings; saved are the old ones.
void operator_console_changed(const ConsoleSettings& saved);
// They are back as they were (the console put them back itself).
void operator_console_restored();
// Takes the settings still to be put back (false: none are), for whoever
// puts them back now.
[[nodiscard]] bool take_console_settings(ConsoleSettings& saved);

// How the console's last work is done at an end: on the console's own
// writer, waiting at most wait_ms for it. reset_on: the console that is
// owed its colours and cursor back (kNoHandle: none); saved: the settings
// to put back (null: none). Set by the console, which knows its writer.
using ConsoleEnd = void (*)(os::Handle reset_on, const ConsoleSettings* saved, DWORD wait_ms);
void set_console_end(ConsoleEnd fn);

// The end's wait for the console: a frozen console costs this much.
inline constexpr DWORD kConsoleEndWaitMs = 250;

// Puts back the settings of a console on the calling thread.
void put_back_console(const ConsoleSettings& saved);

}  // namespace vorlix::shutdown
