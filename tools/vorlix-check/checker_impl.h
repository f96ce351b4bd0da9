// The checker's state and its parts (internal to vorlix-check):
// checker.cpp walks the lines (sections, keys, repeats), values.cpp judges
// the values the door reads, main_section.cpp [MAIN] and the call's plan,
// door_file.cpp the door information file, ports.cpp [PORTS] and its
// devices.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker.h"
#include "config_file.h"
#include "report.h"
#include "rules/call_plan.h"
#include "rules/config_layout.h"

namespace vorlix::check {

enum class Slot : unsigned char { foreground, background };

// The caller's screen the positions are meant for: the classic 80 columns by
// 25 rows.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
// The blanks that CUR_HIDDEN, the end of every colour step, writes after the
// string on the caller's screen.
inline constexpr int kHiddenCursorBlanks = 2;

class Checker {
 public:
  // config_path: the configuration the door takes (see check_configuration),
  // reported as config.
  Checker(const Setup& setup, Report& report, const ConfigFile& file, std::string config_path,
          FileId config);

  void run();

 private:
  enum class SectionKind : unsigned char { main, ports, shown_string, unused_string, unknown };

  // checker.cpp
  [[nodiscard]] SectionKind classify(std::string_view name, int& number) const;
  void check_text_marks();
  void check_strings();
  void check_encoding();
  void check_string_section(int number, std::size_t header_line);
  void check_lines();
  void check_header(const ConfigFile::Line& line, SectionKind kind);
  void check_key_line(std::string_view section, SectionKind kind, int number,
                      const ConfigFile::Line& key_line);

  // values.cpp: what the door keeps of a value read as its key's row says
  // (a warning when it is cut), and the judgement of numbers, codes and
  // flags. name: the key's whole name where the row is a numbered one
  // (FGCOLOR_2, COM1); empty: the row's name.
  std::string kept(const ConfigFile::Value& value, const rules::config::ConfigKey& key,
                   std::string_view name = {});
  std::string kept_as(const ConfigFile::Value& value, const rules::config::ConfigKey& key,
                      std::string_view name, bool number);
  std::int16_t number(const ConfigFile::Value& value, const rules::config::ConfigKey& key);
  void check_pause(const ConfigFile::Value& value, const rules::config::ConfigKey& key);
  void check_display_code(const ConfigFile::Value& value, std::string_view key, Slot slot);
  void check_start_clear(const ConfigFile::Value& value);
  void check_charset(const ConfigFile::Value& value);
  void check_string_columns(const std::string& text, std::size_t line, std::int16_t x,
                            std::int16_t y);

  // main_section.cpp: [MAIN], what the plan makes of it, the file to check.
  void check_main();
  void check_file_to_check(const ConfigFile::Value& filetocheck);
  // What CHARSET=AUTO gives under this plan, at the CHARSET line.
  void note_auto_charset(std::size_t line);

  // door_file.cpp: the door information file of the plan, named at line of
  // where (the DOORINFO line, or the configuration as a whole for -D).
  void check_door_file(FileId where, std::size_t line);
  void check_dorinfo();
  void check_door32();
  // port_line: the 1-based line the port name stands on.
  void check_port_line(std::size_t port_line);
  FileId door_file();

  // ports.cpp: [PORTS] and the devices it names.
  // Whether [PORTS] maps the port, under either spelling (COMn, COMn:).
  [[nodiscard]] bool ports_maps(std::string_view port) const;
  void check_port_entry(std::string_view key, std::size_t line);
  void check_device(FileId file, std::size_t line, const std::string& what,
                    const std::string& path);
  void relative_path_used(std::string_view path);

  const Setup& setup_;
  Report& report_;
  const ConfigFile& file_;
  const std::string config_path_;
  FileId config_;
  std::optional<FileId> door_file_;
  // The call as the door would plan it with this configuration, the door
  // file of setup_ and this environment.
  rules::CallPlan plan_;

  // STRINGANZ as the door reads it, and its line; when it is missing, the
  // sections [STRING_1] .. present in a row, and nothing is said about
  // others.
  int string_count_ = 0;
  bool string_count_known_ = false;
  std::size_t string_count_line_ = 0;
  // Per shown string section: its COLORS as read (steps_known) or, when it
  // is missing, the steps present in a row.
  struct Steps {
    int count = 0;
    bool known = false;
  };
  std::map<int, Steps> steps_;

  // The lines of the shown STRING values that are UTF-8 text, and the
  // first one's first character beyond ASCII.
  std::vector<std::size_t> utf8_strings_;
  char32_t first_utf8_character_ = 0;
};

// " (a backslash is no folder separator here)" for a path written the DOS
// way, else nothing.
std::string dos_hint(std::string_view path);

// The note for a file that the door takes under another case of its name
// (found, from rules::file_of_any_case) than the one written.
std::string other_case_note(const std::string& written, const std::string& found);

// The canonical name of section number n, "STRING_n", and of step m's keys.
std::string string_section(int n);
std::string step_key(Slot slot, int m);
// The row of a step's keys.
const rules::config::ConfigKey& step_row(Slot slot);

}  // namespace vorlix::check
