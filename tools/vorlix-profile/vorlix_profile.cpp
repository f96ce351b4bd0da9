// vorlix-profile: the profile and line-file library on the command line.
// One operation per run; the exit status is the operation's result code
// (see the man page, docs/vorlix-profile.1).
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/temp_files.h"
#include "profile/line_file.h"
#include "profile/profile.h"

namespace {

namespace profile = vorlix::profile;
using profile::code_of;

constexpr int kUsageError = 64;   // EX_USAGE
constexpr int kOutputError = 74;  // EX_IOERR: the result could not be printed
constexpr std::int16_t kDefaultSize = 256;

constexpr const char* kUsage =
    "usage: vorlix-profile get FILE SECTION KEY [--size N]\n"
    "       vorlix-profile has FILE SECTION\n"
    "       vorlix-profile set FILE SECTION KEY VALUE [--temp PATH]\n"
    "       vorlix-profile delete FILE SECTION KEY [--temp PATH]\n"
    "       vorlix-profile line FILE N [--size N]\n"
    "       vorlix-profile replace-line FILE N TEXT [--temp PATH]\n";

struct Command {
  const char* name;
  std::size_t operands;  // after the command's name
  bool takes_size;
  bool takes_temp;
};

constexpr Command kCommands[] = {
    {"get", 3, true, false},    {"has", 2, false, false}, {"set", 4, false, true},
    {"delete", 3, false, true}, {"line", 2, true, false}, {"replace-line", 3, false, true},
};

struct Arguments {
  const Command* command = nullptr;
  std::vector<std::string> operands;
  std::int16_t size = kDefaultSize;
  std::optional<std::string> temp;
};

// A decimal number of digits only, within [low, high].
std::optional<long> parse_number(std::string_view text, long low, long high) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '-' || ec != std::errc() || ptr != end || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<Arguments> parse(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Arguments args;
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) args.command = &c;
  }
  if (args.command == nullptr) return std::nullopt;

  bool options_done = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || !arg.starts_with("--")) {
      args.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // "--name VALUE" or "--name=VALUE".
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return std::nullopt;
    }
    if (name == "--size" && args.command->takes_size) {
      const auto size = parse_number(value, 1, 32767);
      if (!size) return std::nullopt;
      args.size = static_cast<std::int16_t>(*size);
    } else if (name == "--temp" && args.command->takes_temp) {
      args.temp = std::string(value);
    } else {
      return std::nullopt;
    }
  }
  if (args.operands.size() != args.command->operands) return std::nullopt;
  return args;
}

void say(const char* what, const std::string& file) {
  std::fprintf(stderr, "vorlix-profile: %s %s\n", what, file.c_str());
}

// Prints the bytes up to the buffer's first zero and a line feed.
int print_line(const std::vector<char>& buffer) {
  const std::size_t n = ::strnlen(buffer.data(), buffer.size());
  if (std::fwrite(buffer.data(), 1, n, stdout) != n || std::fputc('\n', stdout) == EOF ||
      std::fflush(stdout) != 0) {
    std::fputs("vorlix-profile: cannot write the output\n", stderr);
    return kOutputError;
  }
  return 0;
}

int run(const Arguments& a) {
  const std::string_view name = a.command->name;
  const std::vector<std::string>& op = a.operands;
  const std::string& file = op[0];
  const char* temp = a.temp ? a.temp->c_str() : nullptr;

  if (name == "get" || name == "line") {
    std::vector<char> buffer(static_cast<std::size_t>(a.size), '\0');
    std::uint8_t r;
    if (name == "get") {
      r = code_of(profile::get_profile_string(file.c_str(), op[1].c_str(), op[2].c_str(),
                                              buffer.data(), a.size));
    } else {
      const auto skip = parse_number(op[1], 0, 255);
      if (!skip) return -1;
      r = code_of(profile::read_file_line(file.c_str(), static_cast<std::uint8_t>(*skip),
                                          buffer.data(), a.size));
    }
    if (r == 1) say("cannot read", file);
    if (r != 0) return r;
    return print_line(buffer);
  }
  if (name == "has") {
    switch (profile::profile_section_exists(file.c_str(), op[1].c_str())) {
      case profile::SectionResult::kPresent:
        return 0;
      case profile::SectionResult::kAbsent:
        return 1;
      case profile::SectionResult::kCannotRead:
        say("cannot read", file);
        return 2;
    }
  }
  std::uint8_t r;
  std::uint8_t cannot_write = 3;
  if (name == "set") {
    r = code_of(profile::write_profile_string(file.c_str(), op[1].c_str(), op[2].c_str(),
                                              op[3].c_str(), temp));
  } else if (name == "delete") {
    r = code_of(profile::delete_profile_key(file.c_str(), op[1].c_str(), op[2].c_str(), temp));
  } else {
    const auto line = parse_number(op[1], 0, 255);
    if (!line) return -1;
    r = code_of(profile::replace_file_line(file.c_str(), static_cast<std::uint8_t>(*line),
                                           op[2].c_str(), temp));
    cannot_write = 2;
  }
  if (r == 1) say("cannot read", file);
  if (r == cannot_write) say("cannot write", file);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (a pipe into head or true) makes printing fail
  // with EPIPE: the output error of the man page, not a death by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  vorlix::remove_temp_files_on_signals();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vorlix-profile (Vorlix) %s\n", VORLIX_VERSION);
    return 0;
  }
  const std::optional<Arguments> args = parse(argc, argv);
  const int status = args ? run(*args) : -1;
  if (status < 0) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  return status;
}
