#include "profile/profile_scan.h"

#include <algorithm>
#include <cstring>

#include "profile/profile_format.h"

namespace vorlix::profile {

std::optional<KeyHit> find_key(LineReader& reader, std::string_view section, std::string_view key) {
  bool in_section = false;
  std::string_view line;
  while (reader.next(line)) {
    if (ends_body(line)) {
      in_section = is_header_of(line, section);
    } else if (in_section && is_key_line_of(line, key)) {
      return KeyHit{line.substr(key.size() + 1), reader.line_number()};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_section(LineReader& reader, std::string_view section) {
  std::string_view line;
  while (reader.next(line)) {
    if (is_header_of(line, section)) return reader.line_number();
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
