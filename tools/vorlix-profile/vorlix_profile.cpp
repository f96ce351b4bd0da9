// vorlix-profile: the profile and line-file library on the command line.
// One operation per run; the exit status is the operation's result code
// (see the man page, docs/vorlix-profile.1), and every failure but a wrong
// command line is told in one line on standard error that names what is
// missing or wrong.
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_info.h"
#include "common/handles.h"
#include "common/standard_output.h"
#include "common/system_io.h"
#include "common/temp_files.h"
#include "profile/fd_io.h"
#include "profile/file_update.h"
#include "profile/line_file.h"
#include "profile/profile.h"

namespace {

namespace profile = vorlix::profile;
using profile::code_of;

constexpr int kUsageError = 64;                         // EX_USAGE
constexpr int kOutputError = vorlix::kExitOutputError;  // the result could not be printed
// replace-line on a line past those it replaces: the C interface's
// VORLIX_OUT_OF_RANGE.
constexpr int kLineNotReplaced = 4;
// Has the type of Arguments::size, which run hands to the library as the buffer length.
constexpr std::int16_t kDefaultSize = 256;

// The synopsis, which a wrong command line also gets (on standard error).
constexpr std::string_view kUsage =
    "usage: vorlix-profile get FILE SECTION KEY [--size N]\n"
    "       vorlix-profile has FILE SECTION\n"
    "       vorlix-profile set FILE SECTION KEY VALUE [--temp PATH]\n"
    "       vorlix-profile delete FILE SECTION KEY [--temp PATH]\n"
    "       vorlix-profile line FILE N [--size N]\n"
    "       vorlix-profile replace-line FILE N TEXT [--temp PATH]\n";

constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0   done; for has: the section is there\n"
    "  1   the file cannot be read; for has: the section is not there\n"
    "  2   get, line: no such section, key or line; has: the file cannot be\n"
    "      read; replace-line: the file cannot be written\n"
    "  3   set, delete: the file cannot be written\n"
    "  4   replace-line: the line is past 11, the last one it replaces\n"
    "  64  a wrong command line;  74  the output cannot be written\n";

struct Command {
  const char* name;
  const char* operands_text;  // as the synopsis names them
  std::size_t operands;       // after the command's name
  bool takes_size;
  bool takes_temp;
};

constexpr Command kCommands[] = {
    {"get", "FILE SECTION KEY", 3, true, false},
    {"has", "FILE SECTION", 2, false, false},
    {"set", "FILE SECTION KEY VALUE", 4, false, true},
    {"delete", "FILE SECTION KEY", 3, false, true},
    {"line", "FILE N", 2, true, false},
    {"replace-line", "FILE N TEXT", 3, false, true},
};

struct Arguments {
  // Points into kCommands, which lives as long as the program, so copying or returning the struct
  // keeps it valid.
  const Command* command = nullptr;
  std::vector<std::string> operands;
  std::int16_t size = kDefaultSize;
  std::optional<std::string> temp;
};

// A decimal number of digits only, within [low, high]: long long, which
// holds every unsigned also where long has 32 bits (armhf).
std::optional<long long> parse_number(std::string_view text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '-' || ec != std::errc() || ptr != end || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// A line number: any that an unsigned holds (replace-line tells apart the
// ones it does not replace).
std::optional<unsigned> parse_line_number(std::string_view text) {
  const auto n = parse_number(text, 0, UINT_MAX);
  if (!n) return std::nullopt;
  return static_cast<unsigned>(*n);
}

// The command line, or what is wrong with it in `wrong`.
std::optional<Arguments> parse(int argc, char** argv, std::string& wrong) {
  if (argc < 2) {
    wrong = "no command";
    return std::nullopt;
  }
  Arguments args;
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) args.command = &c;
  }
  if (args.command == nullptr) {
    wrong = std::string("unknown command ") + argv[1];
    return std::nullopt;
  }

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
    const std::string name(arg.substr(0, eq));
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      wrong = name + " needs a value";
      return std::nullopt;
    }
    if (name == "--size" && args.command->takes_size) {
      const auto size = parse_number(value, 1, INT16_MAX);
      if (!size) {
        wrong = "--size takes 1 to 32767, not '" + std::string(value) + "'";
        return std::nullopt;
      }
      args.size = static_cast<std::int16_t>(*size);
    } else if (name == "--temp" && args.command->takes_temp) {
      args.temp = std::string(value);
    } else {
      wrong = std::string(args.command->name) + " takes no option " + name;
      return std::nullopt;
    }
  }
  if (args.operands.size() != args.command->operands) {
    wrong = std::string(args.command->name) + " takes " + args.command->operands_text;
    return std::nullopt;
  }
  return args;
}

void say(const std::string& text) {
  std::fprintf(stderr, "vorlix-profile: %s\n", text.c_str());
}

// Why the library could not read path: what the path names, or what
// opening or reading it says.
std::string unreadable_reason(const std::string& path) {
  vorlix::FileInfo info;
  if (!vorlix::file_info(path.c_str(), info)) return std::strerror(errno);
  if (info.kind == vorlix::FileKind::folder) return "it is a directory";
  if (info.kind != vorlix::FileKind::regular) return "it is no regular file";
  const vorlix::UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) return std::strerror(errno);
  char byte = 0;
  if (vorlix::read_some(fd.get(), {&byte, 1}) < 0) return std::strerror(errno);
  return "a read failed";
}

void cannot_read(const std::string& file) {
  say("cannot read " + file + ": " + unreadable_reason(file));
}

// Prints the bytes up to the buffer's first zero and a line feed.
int print_line(const std::vector<char>& buffer) {
  const std::size_t n = ::strnlen(buffer.data(), buffer.size());
  if (std::fwrite(buffer.data(), 1, n, stdout) != n || std::fputc('\n', stdout) == EOF ||
      std::fflush(stdout) != 0) {
    say("cannot write the output");
    return kOutputError;
  }
  return 0;
}

int get(const Arguments& a) {
  const std::string& file = a.operands[0];
  const std::string& section = a.operands[1];
  const std::string& key = a.operands[2];
  std::vector<char> buffer(static_cast<std::size_t>(a.size), '\0');
  const profile::LookupResult r = profile::get_profile_string(file.c_str(), section.c_str(),
                                                              key.c_str(), buffer.data(), a.size);
  switch (r) {
    case profile::LookupResult::kFound:
      return print_line(buffer);
    case profile::LookupResult::kCannotRead:
      cannot_read(file);
      break;
    case profile::LookupResult::kNotFound:
      if (profile::profile_section_exists(file.c_str(), section.c_str()) ==
          profile::SectionResult::kAbsent)
        say(file + ": no section [" + section + "]");
      else
        say(file + ": no key " + key + " in section [" + section + "]");
      break;
  }
  return code_of(r);
}

// The section is the answer: nothing is told but a file that cannot be read.
int has(const Arguments& a) {
  const std::string& file = a.operands[0];
  switch (profile::profile_section_exists(file.c_str(), a.operands[1].c_str())) {
    case profile::SectionResult::kPresent:
      return 0;
    case profile::SectionResult::kAbsent:
      return 1;
    case profile::SectionResult::kCannotRead:
      break;
  }
  cannot_read(file);
  return 2;
}

int line(const Arguments& a) {
  const std::string& file = a.operands[0];
  const auto skip = parse_line_number(a.operands[1]);
  if (!skip) return -1;
  std::vector<char> buffer(static_cast<std::size_t>(a.size), '\0');
  const profile::LineReadResult r =
      profile::read_file_line(file.c_str(), *skip, buffer.data(), a.size);
  switch (r) {
    case profile::LineReadResult::kRead:
      return print_line(buffer);
    case profile::LineReadResult::kCannotRead:
      cannot_read(file);
      break;
    case profile::LineReadResult::kNoSuchLine:
      say(file + ": no line " + a.operands[1] + ": the file ends before it");
      break;
  }
  return code_of(r);
}

// What set and replace-line refuse to write before they look at the file:
// names, values and texts that a line could not hold as given.
std::optional<std::string> refused_text(const Arguments& a) {
  using profile::fits_in_line;
  const std::string_view name = a.command->name;
  const std::vector<std::string>& op = a.operands;
  if (name == "replace-line" && !fits_in_line(op[2]))
    return "the text holds a line feed, carriage return or Ctrl-Z";
  if (name != "set") return std::nullopt;
  if (!fits_in_line(op[1]) || !fits_in_line(op[2]) || !fits_in_line(op[3]))
    return "a name or the value holds a line feed, carriage return or Ctrl-Z";
  if (op[2].find('=') != std::string::npos || op[2].starts_with('['))
    return "the key holds '=' or begins with '['";
  return std::nullopt;
}

// set, delete and replace-line: 0, 1 (cannot read), or the update's code
// for cannot write.
int update(const Arguments& a) {
  const std::string_view name = a.command->name;
  const std::vector<std::string>& op = a.operands;
  const std::string& file = op[0];
  const char* temp = a.temp ? a.temp->c_str() : nullptr;
  std::uint8_t r = 0;
  std::uint8_t cannot_write = 0;
  if (name == "replace-line") {
    const auto number = parse_line_number(op[1]);
    if (!number) return -1;
    if (*number >= profile::kReplaceableLines) {
      say(file + ": line " + op[1] + " is not replaced: only lines 0 to " +
          std::to_string(profile::kReplaceableLines - 1) + " are");
      return kLineNotReplaced;
    }
    r = code_of(profile::replace_file_line(file.c_str(), static_cast<std::uint8_t>(*number),
                                           op[2].c_str(), temp));
    cannot_write = code_of(profile::LineReplaceResult::kCannotWrite);
  } else {
    r = code_of(name == "set" ? profile::write_profile_string(file.c_str(), op[1].c_str(),
                                                              op[2].c_str(), op[3].c_str(), temp)
                              : profile::delete_profile_key(file.c_str(), op[1].c_str(),
                                                            op[2].c_str(), temp));
    cannot_write = code_of(profile::UpdateResult::kCannotWrite);
  }
  if (r == code_of(profile::UpdateResult::kCannotRead)) cannot_read(file);
  if (r == cannot_write) {
    const std::optional<std::string> refused = refused_text(a);
    say("cannot write " + file + (refused ? ": " + *refused : ""));
  }
  return r;
}

int run(const Arguments& a) {
  const std::string_view name = a.command->name;
  if (name == "get") return get(a);
  if (name == "has") return has(a);
  if (name == "line") return line(a);
  return update(a);
}

int usage_error(const std::string& wrong) {
  if (!wrong.empty()) say(wrong);
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (a pipe into head or true) makes printing fail
  // with EPIPE: the output error of the man page, not a death by SIGPIPE
  // (on POSIX).
  vorlix::ignore_broken_pipes();
  vorlix::remove_temp_files_on_signals();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    std::fwrite(kExitStatus.data(), 1, kExitStatus.size(), stdout);
    return vorlix::close_standard_output("vorlix-profile") ? 0 : kOutputError;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vorlix-profile (Vorlix) %s\n", VORLIX_VERSION);
    return vorlix::close_standard_output("vorlix-profile") ? 0 : kOutputError;
  }
  std::string wrong;
  const std::optional<Arguments> args = parse(argc, argv, wrong);
  if (!args) return usage_error(wrong);
  const int status = run(*args);
  if (status < 0) return usage_error("not a line number: " + args->operands[1]);
  return status;
}
