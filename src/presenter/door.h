// One run of the door, from start-up to the closing, on whatever platform it
// is given: the real terminal, clock and serial line in the program, fakes
// in tests. The run applies the call's plan (rules/call_plan.h): it decides
// nothing about the call itself, and keeps the order of the phases and the
// messages.
//
// Phases
// ------
//
// The run goes through these phases, in order; the first failure shows an
// operator message on the local console and ends the run with exit code 1:
//   1. the program file's integrity stamp;
//   2. "/?" or --help: the help screen; --version: the version; exit code 0;
//   3. from here on, a caller's line that fails for good (the critical
//      error) ends the run at once, with exit code 2 and no message;
//   4. the configuration beside the program, which must exist;
//   5. [MAIN] (STRINGANZ, DOORINFO, FILETOCHECK, STARTCLS, CHARSET): the
//      first required value the plan found missing;
//   6. the door checks: the graphics mode of the door information file
//      (DOORINFO, or -D on the command line; DORINFO, DOOR.SYS or
//      door32.sys), FILETOCHECK, the caller's line (or local mode) opened in
//      its character set, STARTCLS;
//   7. the presentation of [STRING_1] .. [STRING_n], watching the carrier;
//   8. the closing code VLX_END on both screens, the close of the line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "doorlink/line_device.h"
#include "doorlink/remote_line.h"
#include "profile/profile_cache.h"
#include "rules/call_plan.h"

namespace vorlix::presenter {

// How a run went, in plain words, for the system log: filled in as the run
// goes, and final when run_door returns.
struct RunReport {
  std::string config_path;  // once known
  std::string line;         // the caller's line once chosen: "COM1 /dev/ttyS0", "local"
  std::string charset;      // the caller's character set once the line is open: "CP437"
  std::string ending;       // "complete", "carrier dropped", "parameter not found", ...
  std::string detail;       // what the operator's message leaves out
  std::string note;         // what every line of the run says besides ("integrity not checked")
};

// An operator message as the run shows it on the console: the three parts
// of its text (CP437 glyph bytes, the middle one what the message names:
// a key, a port), white on blue between plain line breaks. The carrier
// message clears the console first and stands after two line breaks.
struct OperatorMessage {
  std::string_view before;
  std::string_view inserted;
  std::string_view after;
  bool clears_screen = false;
};
using MessageObserver = std::function<void(const OperatorMessage&)>;

// What a run is given to work with: everything it asks of the system, and
// the readings made for it before it started.
struct Seams {
  explicit Seams(console::Console& local_console) : console(local_console) {}

  console::Console& console;
  // The configuration to read; empty: the one beside the program, named
  // after argv[0] (rules::configuration_path of the program path).
  std::string config_path;
  // A reading of the configuration made before the run (the program's, for
  // its plan), which the run goes on with when it is of the file the run
  // takes: one reading of the file for both. Null: the run makes its own.
  const profile::CachedProfile* configuration = nullptr;
  // The call's plan, made before the run from the same command line and
  // the configuration above (the program must know the caller's line before
  // it writes anything). Null: the run makes it first thing.
  const rules::CallPlan* plan = nullptr;
  // What the system tells the plan when the run makes it: the variables of
  // CHARSET=AUTO, the console's code page, the door information file.
  rules::Environment environment = rules::process_environment();
  // Verifies the program's own file (false: it has been changed); empty: no
  // check.
  std::function<bool()> program_intact;
  // Opens the caller's line; null (errno set) on failure.
  std::function<std::unique_ptr<doorlink::LineDevice>(const doorlink::LineTarget& target)>
      open_line = [](const doorlink::LineTarget& target) { return doorlink::open_line(target); };
  // False while nothing shows the operator's messages (the operator's
  // screen is silent, as the caller is on standard output): their pauses
  // are then left out. Empty: always shown.
  std::function<bool()> messages_shown;
};

// What a run tells as it goes; each may be empty.
struct RunObserver {
  // Every operator message the run shows, as it shows it.
  MessageObserver message_shown;
  // The remote line, as soon as it is open (the program keeps the
  // operator's screen off standard output when that is the caller's line).
  std::function<void(doorlink::RemoteLine&)> line_opened;
  // The report, whenever its configuration or line changes.
  std::function<void(const RunReport&)> report_changed;
};

// The three together, for a caller that keeps them in one place: the run
// reads the seams, tells the observer and fills in the report, and touches
// nothing else of it.
struct Platform : Seams, RunObserver {
  explicit Platform(console::Console& local_console) : Seams(local_console) {}
  RunReport report;
};

// argv[0] is the program's path (see rules::resolve_program_path); gives the exit
// code: 0 complete (or help, version), 1 after an operator message, 2 when
// the caller's line failed for good (nothing was written after the failed
// write), 255 when the line refused to close.
int run_door(int argc, const char* const* argv, const Seams& seams, const RunObserver& observer,
             RunReport& report);
inline int run_door(int argc, const char* const* argv, Platform& platform) {
  return run_door(argc, argv, platform, platform, platform.report);
}

}  // namespace vorlix::presenter
