// The call plan: everything the door decides about a call before it opens
// the caller's line, decided in one place from the command line, the
// configuration and the environment the door runs in.
//
// Who uses it
// -----------
//
//  - The program's start (src/main.cpp) makes the plan before it writes a
//    byte: whether the caller is on standard output decides whether the
//    operator's screen may be written at all.
//  - The run (presenter/) applies the plan it is handed, or makes it first
//    thing when it is handed none: it shows the plan's refusals as its
//    operator messages, in the order of its phases, opens the line the plan
//    names and sends in the plan's character set.
//  - vorlix-check judges the same plan and reports it ("AUTO gives UTF-8
//    here").
//
// What "pure" means here
// ----------------------
//
// plan_call reads only through its arguments and changes nothing: the
// configuration through its reading, the door information file and the
// variables through the environment. It reads each value once, in the
// order the door's phases take them ([MAIN] in its order, then the door
// information file, then [PORTS]), and keeps going after a value that would
// end the run, so that the plan always names the line (a caller on standard
// output must be known even when the run is to end with a message). The run
// fetches nothing of the plan again: every decision about the call rests on
// one reading of each value, even when the file changes meanwhile. Only the
// presentation's sections are fetched later, each at its step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile_source.h"
#include "rules/caller_line.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/options.h"

namespace vorlix::rules {

// The door information file as the door takes it.
struct DoorFile {
  std::string written;  // as -D or DOORINFO name it
  std::string path;     // the file taken for it (a host may write the name in any case)
  CallLines lines;
};

// The door information file the door takes for a name as written: the file
// of that name in any case (file_of_any_case), and its lines.
DoorFile read_door_file(const std::string& written);

// What the system the door runs on tells the plan. Each system fills it its
// own way; the plan's rules are the same everywhere.
struct Environment {
  // An environment variable's value, or null when it is not set (or no
  // lookup is given).
  std::function<const char*(const char* name)> variable;
  // The console's output code page where the system has one (Windows:
  // 65001 is UTF-8); nothing where the locale tells instead.
  std::optional<unsigned> output_code_page;
  // The door information file for a name as written.
  std::function<DoorFile(const std::string& written)> door_file = read_door_file;
};

// This process's environment, as its system tells it
// (src/os/posix/rules/call_plan.cpp: its variables by getenv, no code page,
// the door file from the file system).
Environment process_environment();

// The code page that is UTF-8.
inline constexpr unsigned kUtf8CodePage = 65001;

// The locale variables AUTO looks at, in this order: the first one set and
// not empty is the one setlocale(3) would take.
inline constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_CTYPE", "LANG"};

// The caller's character set.
struct CharsetPlan {
  CharsetSetting setting = CharsetSetting::cp437;  // as given; unknown reads as CP437
  bool from_option = false;                        // --charset gave it, not CHARSET
  bool utf8 = false;                               // the decision: the caller reads UTF-8
  // For AUTO, what decided: the code page when the environment has one,
  // else the locale variable that was set (variable null: none was).
  std::optional<unsigned> code_page;
  const char* variable = nullptr;
  std::string locale;
  // AUTO follows the environment only for a caller on the door's standard
  // output, who brings a locale along (sshd passes the client's LANG,
  // telnetd none); any other line gets code page 437.
  bool on_standard_output = false;
};

// The character set decision for a line of this kind: UTF-8 for UTF-8 (or
// UTF8); for AUTO, UTF-8 when the caller is on standard output and the
// environment says so: the output code page when it is known (65001), else
// the first of kLocaleVariables set and not empty, named UTF-8 by
// locale_names_utf8; code page 437 for everything else.
CharsetPlan decide_charset(CharsetSetting setting, bool on_standard_output,
                           const Environment& environment);

// What the command line asks of the door: "/?" and --help the help screen
// (which wins), --version the version, else a call. Neither the help screen
// nor the version opens a line or reads the configuration.
enum class CallAction { call, help, version };

// How a fetch of a value went.
enum class Fetched { found, absent, unreadable };

// A value of [MAIN] as the plan read it.
struct MainValue {
  std::string text;  // as the door keeps it (empty when not found)
  Fetched fetched = Fetched::absent;
};

struct CallPlan {
  CallAction action = CallAction::call;

  // The options in force: /L, and -D (which stands in for DOORINFO).
  bool local_option = false;
  std::optional<std::string> door_file_option;

  // [MAIN], a value for each row of config::kMainKeys, in its order.
  std::array<MainValue, config::kMainKeys.size()> main;
  // The first required value not found (DOORINFO is not required with -D):
  // the run ends there with the parameter message. Null when none is.
  const config::ConfigKey* missing = nullptr;

  // The door information file: -D beats DOORINFO. Empty (nothing written)
  // when neither names one.
  DoorFile door_file;
  // Whether the door serves the caller's graphics mode; false too when
  // the plan names no line (below).
  bool graphics_accepted = false;

  // The caller's line; nothing when the call never gets to one: the help
  // screen, the version, a configuration that cannot be read, no door
  // information file named.
  std::optional<LineChoice> line;
  CharsetPlan charset;

  // STARTCLS clears both screens.
  bool clears_at_start = false;

  [[nodiscard]] const MainValue& value(const config::ConfigKey& key) const;
  // STRINGANZ as a number: how many string sections are shown.
  [[nodiscard]] std::int16_t string_count() const;
  // FILETOCHECK, empty when not given.
  [[nodiscard]] const std::string& file_to_check() const {
    return value(config::kFiletocheck).text;
  }
};

// The plan of one call (see the top of this file). command: the door's
// command line (parse_command_line); configuration: the reading of its
// configuration.
CallPlan plan_call(const CommandLine& command, const profile::ProfileSource& configuration,
                   const Environment& environment);

}  // namespace vorlix::rules
