// The values the door reads, judged as the door will take them.

#include <algorithm>
#include <vector>

#include "checker_impl.h"
#include "display/display_codes.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/numbers.h"
#include "suggest.h"

namespace vorlix::check {

namespace {

// A decimal integer and nothing else, blanks around it allowed: what the
// door reads exactly as it is written.
bool plain_integer(std::string_view text) {
  std::string_view t = trimmed(text);
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  if (t.empty()) return false;
  return std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_background(const display::DisplayCode& code) {
  return code.action == display::LocalAction::set_background;
}
bool is_foreground(const display::DisplayCode& code) {
  return code.action == display::LocalAction::set_foreground;
}

// The background code of a colour number, or null.
const display::DisplayCode* background_of(std::uint8_t colour) {
  for (const display::DisplayCode& code : display::kDisplayCodes) {
    if (is_background(code) && code.value == colour) return &code;
  }
  return nullptr;
}

// What the operator most likely meant by value, a name that is not in the
// table, in a key of slot; hint says why, when that is plain.
std::optional<std::string_view> meant_code(std::string_view value, Slot slot, std::string& hint) {
  const std::string name = upper(trimmed(value));
  if (const auto* code = display::find_display_code(name)) {
    hint = trimmed(value) != value ? " (blanks belong to the name)" : " (names are in capitals)";
    return code->name;
  }
  // BG_YELLOW and the like: the bright colours have no background code.
  if (slot == Slot::background && name.starts_with("BG_")) {
    const auto* bright = display::find_display_code("FG_" + name.substr(3));
    if (bright != nullptr && bright->value >= 8) {
      if (const auto* dim = background_of(static_cast<std::uint8_t>(bright->value - 8))) {
        hint = " (there are no bright backgrounds)";
        return dim->name;
      }
    }
  }
  const std::string prefix = slot == Slot::foreground ? "FG_" : "BG_";
  if (const auto* code = display::find_display_code(prefix + name)) return code->name;

  // The nearest name, codes of the slot's kind first.
  std::vector<Candidate> candidates;
  for (const display::DisplayCode& code : display::kDisplayCodes) {
    const bool fits = slot == Slot::foreground ? is_foreground(code) : is_background(code);
    candidates.push_back({code.name, !fits});
  }
  return nearest_name(trimmed(value), candidates);
}

}  // namespace

std::string Checker::kept(const ConfigFile::Value& value, const rules::config::ConfigKey& key,
                          std::string_view name) {
  return kept_as(value, key, name.empty() ? std::string_view(key.name) : name, false);
}

std::string Checker::kept_as(const ConfigFile::Value& value, const rules::config::ConfigKey& key,
                             std::string_view name, bool number) {
  std::string door = door_buffer(value.text, key.size);
  const std::size_t room = key.size - 1;
  if (value.length > room) {
    // What is dropped, whole when it was kept whole, else its start.
    const std::string_view rest =
        std::string_view(value.text).substr(std::min(room, value.text.size()));
    std::string message = std::string(name) + " is " + std::to_string(value.length) +
                          " characters long; the door keeps the first " + std::to_string(room) +
                          " and drops " + quoted(rest, value.length - room);
    if (number) message += ", so it reads as " + std::to_string(rules::to_int16(door.c_str()));
    report_.warning(config_, value.line, message);
  }
  return door;
}

std::int16_t Checker::number(const ConfigFile::Value& value, const rules::config::ConfigKey& key) {
  const std::string_view name = key.name;
  const std::string door = kept_as(value, key, name, true);
  const std::int16_t n = rules::to_int16(door.c_str());
  if (value.length < key.size && !plain_integer(door)) {
    if (trimmed(door).empty())
      report_.warning(config_, value.line, std::string(name) + " is empty; the door reads it as 0");
    else
      report_.warning(config_, value.line,
                      std::string(name) + " " + quoted(door) +
                          " is not a number; the door reads it as " + std::to_string(n));
  }
  return n;
}

void Checker::check_pause(const ConfigFile::Value& value, const rules::config::ConfigKey& key) {
  const std::int16_t n = number(value, key);
  if (n < 0) {
    const std::string door = door_buffer(value.text, key.size);
    report_.warning(config_, value.line,
                    std::string(key.name) + " " + std::to_string(n) +
                        " is negative; the door waits " +
                        std::to_string(rules::to_pause_ms(door.c_str())) + " ms");
  }
}

void Checker::check_display_code(const ConfigFile::Value& value, std::string_view key, Slot slot) {
  const std::string name = kept(value, step_row(slot), key);
  if (const auto* code = display::find_display_code(name)) {
    if (slot == Slot::foreground && is_background(*code))
      report_.warning(
          config_, value.line,
          std::string(key) + " " + quoted(name) + " is a background code in a foreground key");
    if (slot == Slot::background && is_foreground(*code))
      report_.warning(
          config_, value.line,
          std::string(key) + " " + quoted(name) + " is a foreground code in a background key");
    return;
  }
  std::string hint;
  const auto meant = meant_code(name, slot, hint);
  std::string message = std::string(key) + " " + quoted(name) + " is not a display code";
  if (meant) message += hint + "; did you mean " + std::string(*meant) + "?";
  report_.warning(config_, value.line, message);
}

void Checker::check_start_clear(const ConfigFile::Value& value) {
  const std::string door = kept(value, rules::config::kStartcls);
  if (rules::clears_at_start(door)) return;
  const std::string word = upper(trimmed(door));
  if (word.starts_with('Y') || word == "TRUE" || word == "ON" || word == "1")
    report_.warning(
        config_, value.line,
        "STARTCLS " + quoted(door) +
            " does not clear the screens: only a value beginning with a capital Y does");
}

void Checker::check_charset(const ConfigFile::Value& value) {
  const std::string door = kept(value, rules::config::kCharset);
  if (rules::charset_setting(door) != rules::CharsetSetting::unknown) return;
  report_.warning(config_, value.line,
                  "CHARSET " + quoted(door) +
                      " is not CP437, UTF-8 or AUTO; the door sends the caller code page 437 as "
                      "it stands");
}

void Checker::check_string_columns(const std::string& text, std::size_t line, std::int16_t x,
                                   std::int16_t y) {
  // An empty string still gets its two blanks.
  if (x < 1 || x > kScreenColumns) return;
  const int last = x + static_cast<int>(text.size()) - 1;
  if (last > kScreenColumns) {
    report_.warning(config_, line,
                    "STRING runs past column 80 (" + std::to_string(text.size()) +
                        " characters from column " + std::to_string(x) + ")");
  } else if (last == kScreenColumns && y == kScreenRows) {
    report_.warning(config_, line,
                    "STRING ends in the bottom-right corner (column 80, row 25), so an 80 x 25 "
                    "screen scrolls up a line");
  } else if (last + kHiddenCursorBlanks > kScreenColumns) {
    // Every colour step ends with CUR_HIDDEN, which writes two blanks after
    // the string on the caller's screen, in the string's background.
    report_.warning(
        config_, line,
        "STRING and the two blanks after it reach column " +
            std::to_string(last + kHiddenCursorBlanks) + " (" + std::to_string(text.size()) +
            " characters from column " + std::to_string(x) +
            "): every colour step ends with CUR_HIDDEN, which writes two blanks in the string's "
            "background after it on the caller's screen; " +
            (y >= kScreenRows ? "on the last row they scroll the screen up a line"
                              : "they wrap to the start of the next row"));
  }
}

}  // namespace vorlix::check
