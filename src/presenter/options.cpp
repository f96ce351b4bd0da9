#include "presenter/options.h"

#include <algorithm>
#include <cstring>

namespace vorlix::presenter {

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

}  // namespace vorlix::presenter

namespace vorlix::presenter {

CommandLine parse_command_line(int argc, const char* const* argv) {
  constexpr std::string_view kDropfile = "--dropfile";
  CommandLine line;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (i > 0 && (arg == "-D" || arg == kDropfile)) {
      line.options.push_back(argv[i]);
      if (i + 1 < argc) {
        if (!line.dropfile) line.dropfile = argv[i + 1];
        ++i;  // the path is the option's value, never an option itself
      }
      continue;
    }
    if (i > 0 && arg.starts_with(kDropfile) && arg.size() > kDropfile.size() &&
        arg[kDropfile.size()] == '=') {
      if (!line.dropfile) line.dropfile = std::string(arg.substr(kDropfile.size() + 1));
    }
    if (i > 0 && arg == "--help") line.help = true;
    if (i > 0 && arg == "--version") line.version = true;
    line.options.push_back(argv[i]);
  }
  return line;
}

}  // namespace vorlix::presenter
