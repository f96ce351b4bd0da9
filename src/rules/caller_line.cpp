#include "rules/caller_line.h"

#include <algorithm>
#include <charconv>

#include "common/path_names.h"
#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile_format.h"
#include "rules/door_rules.h"
#include "rules/numbers.h"
#include "rules/ports.h"

namespace vorlix::rules {

namespace {

// Lines counted from 0, as read_file_line skips them.
constexpr std::size_t kCommTypeLine = 0;
constexpr std::size_t kHandleLine = 1;

// The line the graphics mode or emulation stands on, counted from 0.
std::size_t graphics_skip(DoorFileFormat format) {
  return format == DoorFileFormat::door_sys ? config::kDoorSysGraphicsLine : config::kGraphicsLine;
}

// What the door keeps of a line: the bytes a buffer of kDoorLineSize holds.
std::string kept(std::string_view line) {
  return std::string(line.substr(0, config::kDoorLineSize - 1));
}

// The graphics line as a log quotes it.
std::string quoted_line(std::string_view line) {
  if (line.size() <= kLoggedLineMax) return std::string(line);
  return std::string(line.substr(0, kLoggedLineMax)) + "...";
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

// A decimal number of the door's reading (to_int16), or nothing for a line
// that holds a zero byte.
std::optional<std::int16_t> line_number_value(const std::string& kept) {
  if (holds_zero(kept)) return std::nullopt;
  return to_int16(kept.c_str());
}

}  // namespace

DoorFileFormat door_file_format(std::string_view path) {
  const std::string_view name = base_name(path);
  if (profile::names_equal(name, "door32.sys")) return DoorFileFormat::door32;
  if (profile::names_equal(name, "DOOR.SYS")) return DoorFileFormat::door_sys;
  return DoorFileFormat::dorinfo;
}

int graphics_line_number(DoorFileFormat format) {
  return static_cast<int>(graphics_skip(format)) + 1;
}

int port_line_number(DoorFileFormat format) {
  return static_cast<int>(format == DoorFileFormat::door_sys ? config::kDoorSysPortLine
                                                             : config::kPortLine) +
         1;
}

CallLines read_call_lines(const std::string& path) {
  CallLines lines;
  lines.format = door_file_format(path);
  const UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) return lines;
  // Of every line only its first block is looked at; the rest of a long
  // one is passed over unread (never held).
  const profile::ReadBlock<16 * 1024> block(0);
  profile::LineReader reader(fd.get(), block.storage(), profile::LongLines::kInPieces);
  const std::size_t last = graphics_skip(lines.format);
  std::string_view text;
  for (std::size_t n = 0; n <= last && reader.next(text); ++n) {
    ++lines.lines_read;
    switch (lines.format) {
      case DoorFileFormat::door32:
        if (n == kCommTypeLine) lines.comm_type = kept(text);
        if (n == kHandleLine) lines.handle = kept(text);
        break;
      case DoorFileFormat::door_sys:
      case DoorFileFormat::dorinfo:
        if (static_cast<int>(n) + 1 == port_line_number(lines.format)) lines.port = kept(text);
        break;
    }
    if (n == last) {
      lines.graphics = kept(text);
      // The block holds far more than a quote shows, so a line too long to
      // be quoted whole arrives longer than kLoggedLineMax.
      lines.graphics_quoted = quoted_line(text);
    }
  }
  lines.readable = !reader.failed();
  return lines;
}

bool graphics_accepted(const CallLines& lines) {
  if (holds_zero(lines.graphics)) return false;
  switch (lines.format) {
    case DoorFileFormat::door32:
      return emulation_accepted(to_int16(lines.graphics.c_str()));
    case DoorFileFormat::door_sys:
      return door_sys_graphics_accepted(lines.graphics);
    case DoorFileFormat::dorinfo:
      break;
  }
  return graphics_mode_accepted(to_int16(lines.graphics.c_str()));
}

bool graphics_of_another_convention(const CallLines& lines) {
  return lines.format == DoorFileFormat::dorinfo && line_number_value(lines.graphics) == 2;
}

std::optional<std::int16_t> comm_type_of(const CallLines& lines) {
  return line_number_value(lines.comm_type);
}

LineChoice choose_line(const CallLines& lines, bool local_option,
                       const profile::ProfileSource& config) {
  LineChoice choice;
  if (lines.format != DoorFileFormat::door32) {
    const std::string_view port = chosen_port(lines.port, local_option);
    choice.name = std::string(port);
    choice.local = port == kLocalPort;
    choice.target = choice.local ? std::optional(doorlink::LineTarget{})
                                 : port_line_target(config, choice.name);
    return choice;
  }

  choice.name = "HANDLE " + lines.handle;
  const std::optional<std::int16_t> comm = comm_type_of(lines);
  if (comm == kCommLocal || local_option) {
    choice.local = true;
    choice.name = std::string(kLocalPort);
    choice.target = doorlink::LineTarget{};
    return choice;
  }
  const std::optional<int> fd = handle_number(lines.handle);
  if (!fd || !names_a_line(comm)) return choice;
  choice.name = "HANDLE " + std::to_string(*fd);
  using Kind = doorlink::LineTarget::Kind;
  choice.target =
      doorlink::LineTarget{comm == kCommTelnet ? Kind::socket : Kind::terminal, {}, *fd};
  return choice;
}

}  // namespace vorlix::rules
