#include "rules/caller_line.h"

#include <charconv>
#include <cstring>

#include "common/path_names.h"
#include "profile/line_file.h"
#include "profile/profile_format.h"
#include "rules/door_rules.h"
#include "rules/numbers.h"
#include "rules/options.h"
#include "rules/paths.h"
#include "rules/ports.h"

namespace vorlix::rules {

namespace {

// Lines counted from 0, as read_file_line skips them.
constexpr std::uint8_t kCommTypeLine = 0;
constexpr std::uint8_t kHandleLine = 1;

// The line the graphics mode or emulation stands on, counted from 0.
std::uint8_t graphics_skip(DoorFileFormat format) {
  return static_cast<std::uint8_t>(format == DoorFileFormat::door_sys ? config::kDoorSysGraphicsLine
                                                                      : config::kGraphicsLine);
}

void read_line(const char* path, std::uint8_t skip, CallLines::Line& line) {
  line[0] = '\0';
  (void)profile::read_file_line(path, skip, line.data(), static_cast<std::int16_t>(line.size()));
}

// A descriptor number: decimal digits after optional blanks, nothing else
// but trailing blanks.
std::optional<int> handle_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0)
    return std::nullopt;
  return n;
}

}  // namespace

DoorFileFormat door_file_format(std::string_view path) {
  const std::string_view name = base_name(path);
  if (profile::names_equal(name, "door32.sys")) return DoorFileFormat::door32;
  if (profile::names_equal(name, "DOOR.SYS")) return DoorFileFormat::door_sys;
  return DoorFileFormat::dorinfo;
}

int graphics_line_number(DoorFileFormat format) {
  return graphics_skip(format) + 1;
}

std::string graphics_line_text(const char* path, DoorFileFormat format) {
  // One byte more than is shown tells a longer line from one that fits.
  std::array<char, kLoggedLineMax + 2> line{};
  if (profile::read_file_line(path, graphics_skip(format), line.data(),
                              static_cast<std::int16_t>(line.size())) !=
      profile::LineReadResult::kRead)
    return {};
  std::string text(line.data());
  if (text.size() > kLoggedLineMax) {
    text.resize(kLoggedLineMax);
    text += "...";
  }
  return text;
}

CallLines read_call_lines(const char* path) {
  CallLines lines;
  lines.format = door_file_format(path);
  switch (lines.format) {
    case DoorFileFormat::door32:
      read_line(path, kCommTypeLine, lines.comm_type);
      read_line(path, kHandleLine, lines.handle);
      break;
    case DoorFileFormat::door_sys:
      read_line(path, config::kDoorSysPortLine, lines.port);
      break;
    case DoorFileFormat::dorinfo:
      read_line(path, config::kPortLine, lines.port);
      break;
  }
  read_line(path, graphics_skip(lines.format), lines.graphics);
  return lines;
}

bool graphics_accepted(const CallLines& lines) {
  switch (lines.format) {
    case DoorFileFormat::door32:
      return emulation_accepted(to_int16(lines.graphics.data()));
    case DoorFileFormat::door_sys:
      return door_sys_graphics_accepted(lines.graphics.data());
    case DoorFileFormat::dorinfo:
      break;
  }
  return graphics_mode_accepted(to_int16(lines.graphics.data()));
}

LineChoice choose_line(const CallLines& lines, bool local_option,
                       const profile::ProfileSource& config) {
  LineChoice choice;
  if (lines.format != DoorFileFormat::door32) {
    const std::string_view port = chosen_port(lines.port.data(), local_option);
    choice.name = std::string(port);
    choice.local = port == kLocalPort;
    choice.target = choice.local ? std::optional(doorlink::LineTarget{})
                                 : port_line_target(config, choice.name.c_str());
    return choice;
  }

  const std::string_view handle_text = lines.handle.data();
  choice.name = "HANDLE " + std::string(handle_text);
  const std::int16_t comm = to_int16(lines.comm_type.data());
  if (comm == kCommLocal || local_option) {
    choice.local = true;
    choice.name = std::string(kLocalPort);
    choice.target = doorlink::LineTarget{};
    return choice;
  }
  const std::optional<int> fd = handle_number(handle_text);
  if (!fd || (comm != kCommSerial && comm != kCommTelnet)) return choice;
  choice.name = "HANDLE " + std::to_string(*fd);
  using Kind = doorlink::LineTarget::Kind;
  choice.target =
      doorlink::LineTarget{comm == kCommTelnet ? Kind::socket : Kind::terminal, {}, *fd};
  return choice;
}

std::optional<doorlink::LineTarget> expected_caller_line(int argc, const char* const* argv,
                                                         const profile::ProfileSource& config) {
  const CommandLine command = parse_command_line(argc, argv);
  const int n = static_cast<int>(command.options.size());
  if (command.help || command.version ||
      find_option(n, command.options.data(), "/?", nullptr, 0) == 1)
    return std::nullopt;
  // A configuration that cannot be read gives no DOORINFO either; without
  // one the run ends before it opens a line.
  std::array<char, config::kDoorinfoSize> doorinfo{};
  if (config.get_string(config::kMainSection, config::kDoorinfoKey, doorinfo.data(),
                        static_cast<std::int16_t>(doorinfo.size())) ==
      profile::LookupResult::kCannotRead)
    return std::nullopt;
  std::string door_file;
  if (command.dropfile) {
    door_file = *command.dropfile;
  } else {
    if (doorinfo[0] == '\0') return std::nullopt;
    door_file = doorinfo.data();
  }
  const bool local = find_option(n, command.options.data(), "/L", nullptr, 0) == 1;
  return choose_line(read_call_lines(file_of_any_case(door_file).c_str()), local, config).target;
}

}  // namespace vorlix::rules
