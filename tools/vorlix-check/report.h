// What vorlix-check found: problems as "FILE:LINE: error: ..." or
// "FILE:LINE: warning: ..." lines, ordered by file and line, then one
// summary line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::check {

enum class Severity : unsigned char { error, warning, note };

// A file that problems are reported in, by the index add_file gave it.
using FileId = std::size_t;

// The line of a report about a file as a whole: "FILE: note: ...".
inline constexpr std::size_t kWholeFile = static_cast<std::size_t>(-1);

class Report {
 public:
  // label: the file's name as the lines show it. The first file added is
  // the configuration; the summary names it.
  FileId add_file(std::string label);
  [[nodiscard]] const std::string& label(FileId file) const { return files_[file]; }

  // line: 1-based; 0 when the problem is something missing.
  void error(FileId file, std::size_t line, std::string message);
  void warning(FileId file, std::size_t line, std::string message);
  // Something the operator should know that is no problem: it changes
  // neither the summary's counts nor the exit status.
  void note(FileId file, std::size_t line, std::string message);

  // Relative paths of the configuration were taken from folder: the
  // summary says so.
  void relative_paths_from(std::string folder) { relative_folder_ = std::move(folder); }

  [[nodiscard]] std::size_t errors() const;
  [[nodiscard]] std::size_t warnings() const;

  // Every problem and note, one a line, the configuration's first and each
  // file's in line order (those about a whole file first, those on one line
  // in the order found), then the summary line.
  [[nodiscard]] std::string text() const;

  // 0 nothing to report, 1 errors, 2 only warnings.
  [[nodiscard]] int exit_code() const;

 private:
  struct Problem {
    FileId file;
    std::size_t line;
    Severity severity;
    std::string message;
  };
  std::vector<std::string> files_;
  std::vector<Problem> problems_;
  std::string relative_folder_;
};

// text between double quotes, readable on any terminal: printable ASCII as
// it is, '"' and '\' escaped with a backslash, every other byte as \xHH.
// Where '\' separates folders (Windows) it stays as it is.
std::string quoted(std::string_view text);

// quoted(text) for text that is whole (length its size); for the kept start
// of something longer (length its true size) the first few bytes quoted,
// then "..." and the length, so that a huge line stays one short report line.
std::string quoted(std::string_view text, std::size_t length);

// "U+2591": a character named as the Unicode standard names it.
std::string code_point_name(char32_t code_point);

// "line 4", "lines 4 and 9", "lines 4, 9, 12, 20, 31 and 3 further lines".
std::string line_list(const std::vector<std::size_t>& lines);

// text as one word of a shell command line: as it is when it holds only
// characters that need no quoting, else in single quotes.
std::string shell_word(std::string_view text);

}  // namespace vorlix::check
