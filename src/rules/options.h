// The command line's options: "/?" and "/L", found as case-insensitive
// prefixes of any argument after the program path; and the Linux-style
// ones, whole arguments: "--help" (as "/?"), "--version", "-D PATH" or
// "--dropfile PATH" (also "--dropfile=PATH"), the door information file of
// this run, and "--charset VALUE" (also "--charset=VALUE"), the caller's
// character set, which wins over [MAIN] CHARSET. Every other argument is
// ignored, as hosts pass node numbers and paths. The value of an option is
// no option itself: a path such as /local/node1 does not ask for local
// mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::rules {

// 1 when an argument from argv[1] on begins with `option` (ASCII letters
// compared without regard to case, every other byte exactly), else 0. At the
// first match the rest of that argument is copied into `rest` when it is
// given: at most rest_size - 1 bytes of it, then a zero byte (nothing at
// all when rest_size is 0). The door itself passes no rest.
std::uint8_t find_option(int argc, const char* const* argv, const char* option, char* rest,
                         std::size_t rest_size);

// The command line taken apart.
struct CommandLine {
  // argv without the values of -D, --dropfile and --charset: where "/?"
  // and "/L" are looked for.
  std::vector<const char*> options;
  std::optional<std::string> dropfile;  // the first -D or --dropfile given
  std::optional<std::string> charset;   // the first --charset given
  bool help = false;                    // --help
  bool version = false;                 // --version
};
CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace vorlix::rules
