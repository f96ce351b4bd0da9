#include "report.h"

#include <algorithm>
#include <cstdio>

#include "common/hex_escape.h"
#include "system/native.h"

namespace vorlix::check {

namespace {

std::string counted(std::size_t n, std::string_view word) {
  std::string text = std::to_string(n) + " " + std::string(word);
  if (n != 1) text += 's';
  return text;
}

}  // namespace

FileId Report::add_file(std::string label) {
  files_.push_back(std::move(label));
  return files_.size() - 1;
}

void Report::error(FileId file, std::size_t line, std::string message) {
  problems_.push_back({file, line, Severity::error, std::move(message)});
}

void Report::warning(FileId file, std::size_t line, std::string message) {
  problems_.push_back({file, line, Severity::warning, std::move(message)});
}

void Report::note(FileId file, std::size_t line, std::string message) {
  problems_.push_back({file, line, Severity::note, std::move(message)});
}

std::size_t Report::errors() const {
  return static_cast<std::size_t>(
      std::count_if(problems_.begin(), problems_.end(),
                    [](const Problem& p) { return p.severity == Severity::error; }));
}

std::size_t Report::warnings() const {
  return static_cast<std::size_t>(
      std::count_if(problems_.begin(), problems_.end(),
                    [](const Problem& p) { return p.severity == Severity::warning; }));
}

std::string Report::text() const {
  std::vector<const Problem*> order;
  order.reserve(problems_.size());
  for (const Problem& p : problems_) order.push_back(&p);
  // A report about a whole file comes before its lines.
  const auto place = [](const Problem* p) { return p->line == kWholeFile ? 0 : p->line + 1; };
  std::stable_sort(order.begin(), order.end(), [&](const Problem* a, const Problem* b) {
    return a->file != b->file ? a->file < b->file : place(a) < place(b);
  });

  std::string out;
  for (const Problem* p : order) {
    out += files_[p->file] + ":";
    if (p->line != kWholeFile) out += std::to_string(p->line) + ":";
    out += p->severity == Severity::error     ? " error: "
           : p->severity == Severity::warning ? " warning: "
                                              : " note: ";
    out += p->message + "\n";
  }
  out += files_.empty() ? std::string() : files_.front();
  out += ": ";
  if (errors() + warnings() == 0) {
    out += "no problems found";
  } else {
    out += counted(errors(), "error") + ", " + counted(warnings(), "warning");
  }
  if (!relative_folder_.empty()) out += " (relative paths taken from " + relative_folder_ + ")";
  return out + "\n";
}

int Report::exit_code() const {
  if (errors() > 0) return 1;
  return warnings() > 0 ? 2 : 0;
}

std::string quoted(std::string_view text) {
  // Where a backslash separates folders it is shown as paths write it.
  const bool backslash_separates = os::kPathSeparators.find('\\') != std::string_view::npos;
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || (c == '\\' && !backslash_separates)) {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      append_hex_escape(out, byte, HexDigits::upper);
    }
  }
  return out + "\"";
}

std::string quoted(std::string_view text, std::size_t length) {
  constexpr std::size_t kShown = 40;
  if (text.size() == length) return quoted(text);
  return quoted(text.substr(0, kShown)) + "... (" + std::to_string(length) + " characters)";
}

std::string code_point_name(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

std::string line_list(const std::vector<std::size_t>& lines) {
  constexpr std::size_t kNamed = 5;
  const std::size_t named = std::min(lines.size(), kNamed);
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && lines.size() == named ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  if (const std::size_t rest = lines.size() - named; rest > 0)
    text += " and " + std::to_string(rest) + (rest == 1 ? " further line" : " further lines");
  return text;
}

std::string shell_word(std::string_view text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./+,:@%=-") == std::string_view::npos;
  if (plain) return std::string(text);
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace vorlix::check
