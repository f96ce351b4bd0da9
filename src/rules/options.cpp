/*
 * Searches the command line in two ways: for slash options by prefix in either case, and for dash
 * options by whole, case-sensitive argument. parse_command_line walks argv once, collecting values
 * and flags and leaving separately given values out of its options list. find_option can then
 * search that list without taking a path for an option.
 */
#include "rules/options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vorlix::rules {

namespace {

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::uint8_t find_option(int argc, const char* const* argv, const char* option, char* rest,
                         std::size_t rest_size) {
  const std::size_t n = std::strlen(option);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // With the option "/L" and the argument "/local", k reaches 2 and the rest is "ocal"; a
    // rest_size of 3 keeps "oc".
    std::size_t k = 0;
    while (k < n && arg[k] != '\0' && fold(arg[k]) == fold(option[k])) ++k;
    if (k < n) continue;  // shorter than the option, or different
    if (rest != nullptr && rest_size > 0) {
      const std::size_t kept = std::min(std::strlen(arg + n), rest_size - 1);
      std::memcpy(rest, arg + n, kept);
      rest[kept] = '\0';
    }
    return 1;
  }
  return 0;
}

}  // namespace vorlix::rules

namespace vorlix::rules {

CommandLine parse_command_line(int argc, const char* const* argv) {
  // The options that take a value, as "--name VALUE" (or "-D VALUE") and as
  // "--name=VALUE": the first one given counts.
  struct Valued {
    std::string_view name;
    std::string_view short_name;
    std::optional<std::string> CommandLine::*value;
  };
  static constexpr Valued kValued[] = {{"--dropfile", "-D", &CommandLine::dropfile},
                                       {"--charset", "", &CommandLine::charset}};
  CommandLine line;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    bool separate = false;
    for (const Valued& v : kValued) {
      if (i == 0) break;
      if (arg == v.name || (!v.short_name.empty() && arg == v.short_name)) {
        separate = true;
        // A repeated option leaves the first value standing, and one that ends the command line
        // sets nothing.
        if (i + 1 < argc && !(line.*v.value)) line.*v.value = argv[i + 1];
      } else if (arg.starts_with(v.name) && arg.size() > v.name.size() &&
                 arg[v.name.size()] == '=' && !(line.*v.value)) {
        // "--charset=" stores an empty string, which counts as given and blocks later ones.
        line.*v.value = std::string(arg.substr(v.name.size() + 1));
      }
    }
    // argv[0] goes in too, because find_option starts at index 1. The pointers stay argv's own, so
    // argv must outlive the result.
    line.options.push_back(argv[i]);
    if (separate) {
      if (i + 1 < argc) ++i;  // the value is the option's, never an option itself
      continue;
    }
    if (i > 0 && arg == "--help") line.help = true;
    if (i > 0 && arg == "--version") line.version = true;
  }
  return line;
}

}  // namespace vorlix::rules
