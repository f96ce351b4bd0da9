// The one table make bench prints: every figure beside its reference and
// its target, with a verdict.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorlix::bench {

struct TableRow {
  std::string what;
  std::string reference;  // measured in the same run, or "-"
  std::string measured;
  std::string target;
  std::optional<bool> met;  // none: no target, or nothing measured
  std::string note;         // printed below the table when not empty
};

// Prints rows as a plain-text table (UTF-8 aware column widths) to stdout.
void print_table(const std::vector<TableRow>& rows);

// Formats with printf rules into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorlix::bench
