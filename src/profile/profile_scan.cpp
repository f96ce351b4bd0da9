#include "profile/profile_scan.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "profile/profile_format.h"

namespace vorlix::profile {

namespace {

// A line that is not complete is longer than the reader's capacity, and so
// longer than a header of section can be.
bool is_header_line_of(const LineReader& reader, std::string_view line, std::string_view section) {
  return reader.line_complete() && is_header_of(line, section);
}

}  // namespace

std::optional<KeyHit> find_key(LineReader& reader, std::string_view section, std::string_view key) {
  assert(reader.whole_lines() || reader.capacity() >= lookup_capacity(section, key, 0));
  bool in_section = false;
  std::string_view line;
  for (;;) {
    // Outside the section only a line that begins with '[' can matter.
    if (!in_section && !reader.skip_to_line_starting_with('[')) return std::nullopt;
    if (!reader.next(line)) return std::nullopt;
    if (ends_body(line)) {
      in_section = is_header_line_of(reader, line, section);
    } else if (in_section && is_key_line_of(line, key)) {
      // The line holds key.size() + 1 bytes or more, so the '=' that ends
      // the key is among them: the match is decided.
      return KeyHit{line.substr(key.size() + 1), reader.line_number()};
    }
  }
}

std::optional<std::size_t> find_section(LineReader& reader, std::string_view section) {
  assert(reader.whole_lines() || reader.capacity() >= lookup_capacity(section, "", 0));
  std::string_view line;
  while (reader.skip_to_line_starting_with('[') && reader.next(line)) {
    if (is_header_line_of(reader, line, section)) return reader.line_number();
  }
  return std::nullopt;
}

void fill_value_buffer(std::string_view value, char* buffer, std::int16_t size) {
  if (buffer == nullptr || size < 1) return;
  const auto room = static_cast<std::size_t>(size) - 1;
  const std::size_t n = std::min(value.size(), room);
  if (n > 0) std::memcpy(buffer, value.data(), n);
  std::memset(buffer + n, 0, room - n + 1);
}

}  // namespace vorlix::profile
