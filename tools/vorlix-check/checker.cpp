#include "checker.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "checker_impl.h"
#include "common/file_info.h"
#include "common/path_names.h"
#include "doorlink/port_names.h"
#include "profile/profile_format.h"
#include "rules/config_layout.h"
#include "rules/paths.h"
#include "suggest.h"
#include "system/native.h"
#include "utf8.h"

namespace vorlix::check {

namespace cfg = rules::config;
using profile::names_equal;

namespace {

// The number of a name part written as the door writes numbers ("%d", from
// 1, no leading zeros), or nothing.
std::optional<int> canonical_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.front() < '1' || digits.front() > '9')
    return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// The number that ends a name, leading zeros allowed ("STRING_01" gives 1),
// for suggestions; nothing when the name ends in no digit.
std::optional<int> trailing_number(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  std::string_view digits = name.substr(start);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits == "0") return 0;
  return canonical_number(digits);
}

std::string with_suggestion(std::string message, const std::optional<std::string_view>& name,
                            std::string_view open = "", std::string_view close = "") {
  if (name)
    message +=
        "; did you mean " + std::string(open) + std::string(*name) + std::string(close) + "?";
  return message;
}

// A section name as the file writes it, between its brackets; quoted when it
// holds bytes that a terminal would not show as they are.
std::string section_label(std::string_view name) {
  std::string header(1, '[');  // not "[" + string: g++ 12 -O3 warns falsely (-Wrestrict)
  header += name;
  header += ']';
  const std::string shown = quoted(header);
  return shown.size() == header.size() + 2 ? header : shown;
}

// The step of a key FGCOLOR_m or BGCOLOR_m (any case), or nothing.
std::optional<int> step_of(std::string_view key) {
  const std::string name = upper(key);
  for (const cfg::ConfigKey& step : cfg::kStepKeys) {
    const std::string_view prefix = step.name;
    if (name.starts_with(prefix))
      return canonical_number(std::string_view(name).substr(prefix.size()));
  }
  return std::nullopt;
}

// Whether one of the rows is key, and their names (for suggestions).
template <std::size_t N>
bool one_of(const std::array<cfg::ConfigKey, N>& rows, std::string_view key) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const cfg::ConfigKey& row) { return names_equal(row.name, key); });
}
template <std::size_t N>
std::vector<std::string> names_of(const std::array<cfg::ConfigKey, N>& rows) {
  std::vector<std::string> names;
  names.reserve(N);
  for (const cfg::ConfigKey& row : rows) names.emplace_back(row.name);
  return names;
}

// The command line of the door as far as it shapes the plan: the door file
// of -D.
rules::CommandLine door_command_line(const Setup& setup) {
  rules::CommandLine command;
  command.options = {"vorlix"};
  if (!setup.dropfile.empty()) command.dropfile = setup.dropfile;
  return command;
}

}  // namespace

std::string string_section(int n) {
  char name[32];
  std::snprintf(name, sizeof name, cfg::kStringSectionFormat, n);
  return name;
}

std::string step_key(Slot slot, int m) {
  return std::string(step_row(slot).name) + std::to_string(m);
}

const rules::config::ConfigKey& step_row(Slot slot) {
  return slot == Slot::foreground ? cfg::kForeground : cfg::kBackground;
}

Checker::Checker(const Setup& setup, Report& report, const ConfigFile& file,
                 std::string config_path, FileId config)
    : setup_(setup),
      report_(report),
      file_(file),
      config_path_(std::move(config_path)),
      config_(config),
      plan_(rules::plan_call(door_command_line(setup), file.index(), setup.environment)) {}

std::string dos_hint(std::string_view path) {
  const bool backslash_separates = os::kPathSeparators.find('\\') != std::string_view::npos;
  return !backslash_separates && path.find('\\') != std::string_view::npos
             ? " (a backslash is no folder separator here)"
             : "";
}

std::string other_case_note(const std::string& written, const std::string& found) {
  FileInfo info;
  const std::string why =
      file_info(written.c_str(), info) ? " is no regular file" : " not found as written";
  return std::string(base_name(written)) + why + "; the door takes " +
         std::string(base_name(found));
}

void check_configuration(const Setup& setup, Report& report) {
  // The door finds its configuration whatever the case of the name (as on
  // DOS); the report names the file it takes. A name of another case has
  // the same length, so only the name at the label's end changes.
  const std::string path = rules::file_of_any_case(setup.config_path);
  std::string label = setup.config_label;
  if (path != setup.config_path && label.size() <= path.size())
    label = path.substr(path.size() - label.size());
  const FileId config_file = report.add_file(label);
  if (path != setup.config_path)
    report.note(config_file, kWholeFile, other_case_note(setup.config_path, path));

  std::string reason;
  const std::optional<ConfigFile> file = ConfigFile::load(path, reason);
  if (!file) {
    report.error(config_file, 0, "cannot read the configuration: " + reason);
    return;
  }
  Checker(setup, report, *file, path, config_file).run();
}

void Checker::run() {
  check_text_marks();
  check_main();
  check_strings();
  check_encoding();
  check_lines();
}

Checker::SectionKind Checker::classify(std::string_view name, int& number) const {
  const std::string section = upper(name);
  number = 0;
  if (section == cfg::kMainSection) return SectionKind::main;
  if (section == cfg::kPortsSection) return SectionKind::ports;
  constexpr std::string_view kStringPrefix = "STRING_";
  if (section.starts_with(kStringPrefix)) {
    if (const auto n = canonical_number(std::string_view(section).substr(kStringPrefix.size()))) {
      number = *n;
      return *n <= string_count_ ? SectionKind::shown_string : SectionKind::unused_string;
    }
  }
  return SectionKind::unknown;
}

void Checker::check_text_marks() {
  if (file_.byte_order_mark())
    report_.warning(config_, 1,
                    "the file begins with a UTF-8 byte order mark, which the door reads as part "
                    "of line 1");
  if (const auto line = file_.hidden_after_ctrl_z())
    report_.warning(config_, *line,
                    "a Ctrl-Z ends the text here: the door never reads what follows it");
}

void Checker::check_strings() {
  if (!string_count_known_) {
    // Without STRINGANZ the door stops at once; the sections present in a
    // row are checked as the ones meant.
    while (file_.first_header(string_section(string_count_ + 1))) ++string_count_;
  }
  int missing_from = 0;
  auto report_missing = [&](int upto) {
    if (missing_from == 0) return;
    const std::string count = " (STRINGANZ is " + std::to_string(string_count_) + ")";
    if (missing_from == upto)
      report_.error(config_, string_count_line_,
                    "no section [" + string_section(upto) + "]" + count);
    else
      report_.error(config_, string_count_line_,
                    "no sections [" + string_section(missing_from) + "] to [" +
                        string_section(upto) + "]" + count);
    missing_from = 0;
  };
  for (int n = 1; n <= string_count_; ++n) {
    const auto header = file_.first_header(string_section(n));
    if (!header) {
      if (missing_from == 0) missing_from = n;
      continue;
    }
    report_missing(n - 1);
    check_string_section(n, *header);
  }
  report_missing(string_count_);
}

void Checker::check_encoding() {
  if (utf8_strings_.empty()) return;
  std::string message = "STRING is UTF-8 text (" + code_point_name(first_utf8_character_) +
                        " is its first character beyond ASCII), but the door sends the bytes as "
                        "code page 437, so each such character shows as two or more others";
  if (utf8_strings_.size() > 1) {
    const std::vector<std::size_t> others(utf8_strings_.begin() + 1, utf8_strings_.end());
    message += "; the STRING values at " + line_list(others) + " are UTF-8 too";
  }
  // The other remedy, for the callers: the text stays code page 437 in the
  // file, and the door sends it to a UTF-8 terminal as UTF-8.
  message +=
      "; the configuration's text must be code page 437 whatever CHARSET says (for callers "
      "whose terminals speak UTF-8, CHARSET=UTF-8 in [MAIN] sends it to them as UTF-8)";
  // What iconv makes of the whole file: it stops at the first byte that is
  // no UTF-8 and, without //TRANSLIT, at the first character that has no
  // code page 437 form.
  const ConfigFile::Encoding& encoding = file_.encoding();
  const std::string name = shell_word(report_.label(config_));
  if (encoding.not_utf8_line) {
    message += "; line " + std::to_string(*encoding.not_utf8_line) +
               " holds bytes that are no UTF-8 (code page 437 already?), where iconv stops: "
               "convert the UTF-8 values alone";
  } else if (encoding.no_cp437_line) {
    message += "; " + code_point_name(encoding.no_cp437) + " at line " +
               std::to_string(*encoding.no_cp437_line) +
               " has no code page 437 form, where iconv stops: replace it, or let iconv write "
               "near forms: iconv -f UTF-8 -t CP437//TRANSLIT " +
               name + " > " + shell_word(report_.label(config_) + ".new");
  } else {
    message += "; convert the file: iconv -f UTF-8 -t CP437 " + name + " > " +
               shell_word(report_.label(config_) + ".new");
  }
  report_.warning(config_, utf8_strings_.front(), message);
}

void Checker::check_string_section(int n, std::size_t header_line) {
  const std::string section = string_section(n);
  auto fetch = [&](const cfg::ConfigKey& key) {
    auto value = file_.lookup(section, key.name);
    if (!value)
      report_.error(config_, header_line,
                    std::string(key.name) + " is missing from [" + section + "]");
    return value;
  };

  if (const auto v = fetch(cfg::kDelayColors)) check_pause(*v, cfg::kDelayColors);
  const auto text = fetch(cfg::kString);
  std::string string_kept;
  if (text) {
    string_kept = kept(*text, cfg::kString);
    char32_t first = 0;
    if (is_utf8_text(text->text, text->length > text->text.size(), first)) {
      if (utf8_strings_.empty()) first_utf8_character_ = first;
      utf8_strings_.push_back(text->line);
    }
  }
  const auto colors = fetch(cfg::kColors);
  Steps steps;
  if (colors) {
    steps = {number(*colors, cfg::kColors), true};
    if (steps.count < 0)
      report_.warning(
          config_, colors->line,
          "COLORS " + std::to_string(steps.count) + " is negative; the string is never drawn");
  } else {
    while (file_.lookup(section, step_key(Slot::foreground, steps.count + 1)) ||
           file_.lookup(section, step_key(Slot::background, steps.count + 1)))
      ++steps.count;
  }
  steps_[n] = steps;

  std::optional<std::int16_t> x;
  std::optional<std::int16_t> y;
  if (const auto v = fetch(cfg::kXpos)) {
    x = number(*v, cfg::kXpos);
    if (*x < 1 || *x > kScreenColumns)
      report_.warning(config_, v->line,
                      "XPOS " + std::to_string(*x) + " is outside the screen (1 to " +
                          std::to_string(kScreenColumns) + ")");
  }
  if (const auto v = fetch(cfg::kYpos)) {
    y = number(*v, cfg::kYpos);
    if (*y < 1 || *y > kScreenRows)
      report_.warning(config_, v->line,
                      "YPOS " + std::to_string(*y) + " is outside the screen (1 to " +
                          std::to_string(kScreenRows) + ")");
  }
  if (text && x && y) check_string_columns(string_kept, text->line, *x, *y);
  if (const auto v = fetch(cfg::kDelayStrings)) check_pause(*v, cfg::kDelayStrings);

  // The colour steps; a run of steps missing the same key is one problem.
  for (const Slot slot : {Slot::foreground, Slot::background}) {
    int missing_from = 0;
    auto report_missing = [&](int upto) {
      if (missing_from == 0) return;
      const std::string colours = " (COLORS is " + std::to_string(steps.count) + ")";
      if (missing_from == upto)
        report_.error(config_, header_line,
                      step_key(slot, upto) + " is missing from [" + section + "]" + colours);
      else
        report_.error(config_, header_line,
                      step_key(slot, missing_from) + " to " + step_key(slot, upto) +
                          " are missing from [" + section + "]" + colours);
      missing_from = 0;
    };
    for (int m = 1; m <= steps.count; ++m) {
      const std::string key = step_key(slot, m);
      const auto v = file_.lookup(section, key);
      if (!v) {
        if (missing_from == 0) missing_from = m;
        continue;
      }
      report_missing(m - 1);
      check_display_code(*v, key, slot);
    }
    report_missing(steps.count);
  }
}

void Checker::check_lines() {
  enum class Place : unsigned char {
    before_first,
    in_section,
    no_section
  } place = Place::before_first;
  std::string section;
  SectionKind kind = SectionKind::unknown;
  int number = 0;
  for (const ConfigFile::Line& line : file_.lines()) {
    if (line.ends_body()) {
      if (line.header) {
        section = std::string(line.section_name());
        // No section the door reads has a name anywhere near the kept size.
        kind = line.whole() ? classify(section, number) : SectionKind::unknown;
        place = Place::in_section;
        check_header(line, kind);
      } else {
        report_.warning(config_, line.number,
                        quoted(line.text(), line.length) + " is not a section header: " +
                            (line.trimmed_header ? "nothing may stand after \"]\""
                                                 : "it does not end with \"]\"") +
                            "; the lines below it belong to no section");
        place = Place::no_section;
      }
      continue;
    }
    if (line.trimmed_header) {
      report_.warning(config_, line.number,
                      quoted(line.text(), line.length) +
                          " is not a section header: nothing may stand before \"[\"");
    }
    if (line.equals == std::string::npos) continue;
    if (place == Place::before_first) {
      report_.warning(config_, line.number,
                      "key " + quoted(line.key(), line.equals) +
                          " stands before the first section; the door never reads it");
    } else if (place == Place::in_section) {
      check_key_line(section, kind, number, line);
    }
  }
}

void Checker::check_header(const ConfigFile::Line& line, SectionKind kind) {
  const std::string_view name = line.section_name();
  const std::string label = line.whole() ? section_label(name) : quoted(line.text(), line.length);
  if (kind == SectionKind::unknown) {
    std::vector<std::string> names = {cfg::kMainSection, cfg::kPortsSection};
    if (const auto n = trailing_number(name); n && *n > 0) names.push_back(string_section(*n));
    std::vector<Candidate> candidates;
    candidates.reserve(names.size());
    for (const std::string& s : names) candidates.push_back({s});
    std::string message = "section " + label + " is never read";
    if (trimmed(name) != name) message += " (blanks inside the brackets belong to the name)";
    report_.warning(config_, line.number,
                    with_suggestion(message, nearest_name(trimmed(name), candidates), "[", "]"));
    return;
  }
  if (kind == SectionKind::unused_string) {
    if (string_count_known_)
      report_.warning(
          config_, line.number,
          "section " + label + " is never shown: STRINGANZ is " + std::to_string(string_count_));
    return;
  }
  const auto first = file_.first_header(name);
  if (first && *first != line.number)
    report_.warning(config_, line.number,
                    "section " + label + " is repeated (first at line " + std::to_string(*first) +
                        "); the door reads a key here only when the first lacks it");
}

void Checker::check_key_line(std::string_view section, SectionKind kind, int number,
                             const ConfigFile::Line& key_line) {
  const std::string_view key = key_line.key();
  const std::size_t line = key_line.number;
  const std::string key_label = quoted(key, key_line.equals);
  if (kind == SectionKind::unknown || kind == SectionKind::unused_string)
    return;  // said at the header

  bool read = false;
  std::vector<std::string> names;  // what the door reads here, for suggestions
  const auto n = trailing_number(key);
  if (kind == SectionKind::main) {
    read = one_of(cfg::kMainKeys, key);
    names = names_of(cfg::kMainKeys);
  } else if (kind == SectionKind::ports) {
    read = doorlink::serial_port_number(upper(key)).has_value();
    if (n && *n > 0) names.push_back("COM" + std::to_string(*n));
  } else {
    read = one_of(cfg::kStringKeys, key);
    names = names_of(cfg::kStringKeys);
    if (n && *n > 0) {
      names.push_back(step_key(Slot::foreground, *n));
      names.push_back(step_key(Slot::background, *n));
    }
    if (const auto m = step_of(key); m && !read) {
      const Steps& steps = steps_[number];
      if (*m <= steps.count || !steps.known) {
        read = true;
      } else {
        report_.warning(config_, line,
                        "key " + key_label + " is never read in " + section_label(section) +
                            ": COLORS is " + std::to_string(steps.count));
        return;
      }
    }
  }

  if (!read) {
    std::vector<Candidate> candidates;
    candidates.reserve(names.size());
    for (const std::string& s : names) candidates.push_back({s});
    std::string message = "key " + key_label + " is never read in " + section_label(section);
    if (trimmed(key) != key) message += " (blanks around \"=\" belong to the key)";
    report_.warning(config_, line,
                    with_suggestion(message, nearest_name(trimmed(key), candidates)));
    return;
  }
  const auto found = file_.lookup(section, key);
  if (found && found->line != line) {
    report_.warning(config_, line,
                    "key " + key_label + " is given again in " + section_label(section) +
                        "; the door reads the one at line " + std::to_string(found->line));
    return;
  }
  if (kind == SectionKind::ports) check_port_entry(key, line);
}

}  // namespace vorlix::check
