// The profile format, as the lookups and the updates of this library (and
// anything that must agree with them, such as a configuration checker) see
// each line that LineReader gives:
//  - A section header is a line whose first byte is '[' and whose last byte
//    is ']' (so at least two bytes). The bytes between are the section name:
//    spaces belong to it, and it may be empty. A space before the '[' or
//    after the ']' makes the line no header.
//  - A section body is the lines after a header, up to the next line whose
//    first byte is '[' (a header or not), or to the end of the text. Lines
//    before the first header belong to no section.
//  - A key line is a body line that holds '='. Its key is all the bytes
//    before the first '=', its value all the bytes after it; nothing is
//    trimmed, and the value may be empty or hold further '='. There is no
//    comment syntax: every other body line is simply passed over.
//  - Names (of sections and keys) match when they have the same length and
//    equal bytes, except that the ASCII letters a-z and A-Z match without
//    regard to case. Bytes above 127 must be identical.
#pragma once

#include <optional>
#include <string_view>

namespace vorlix::profile {

// 'A'-'Z' to 'a'-'z'; every other byte as it is (no locale, no code page).
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// True when a and b are the same name under the matching rule above.
constexpr bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// True when line begins with '[': such a line ends the section body before
// it, whether or not it is a well-formed header.
constexpr bool ends_body(std::string_view line) {
  return !line.empty() && line.front() == '[';
}

// True when line is a section header.
constexpr bool is_section_header(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The name inside a header; only for a line that is_section_header().
constexpr std::string_view section_name(std::string_view header) {
  return header.substr(1, header.size() - 2);
}

// True when line is a header of the section named section.
constexpr bool is_header_of(std::string_view line, std::string_view section) {
  return is_section_header(line) && names_equal(section_name(line), section);
}

struct KeyLine {
  std::string_view key;    // the bytes before the first '='
  std::string_view value;  // the bytes after it
};

// Splits a line at its first '='; nothing when it holds none. Whether the
// line stands in a section body is the caller's to know.
constexpr std::optional<KeyLine> split_key_line(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{line.substr(0, eq), line.substr(eq + 1)};
}

// True when line is a key line whose key matches key. A key that holds '='
// matches no line, since a line's key ends at its first '='.
constexpr bool is_key_line_of(std::string_view line, std::string_view key) {
  const std::optional<KeyLine> split = split_key_line(line);
  return split.has_value() && names_equal(split->key, key);
}

}  // namespace vorlix::profile
