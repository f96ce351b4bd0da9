// The lookups of the profile format over any LineReader, file or memory.
// get_profile_string and profile_section_exists are these scans around an
// open file; a fuzzer and a configuration checker use them directly, so
// every caller follows exactly the same rules (see profile_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "profile/line_reader.h"

namespace vorlix::profile {

struct KeyHit {
  std::string_view value;   // valid until the reader's next call
  std::size_t line_number;  // 1-based line of the key line
};

// Finds the value of key in section. Scans from the reader's current line:
// the first header of section opens a body, and the first key line of key
// in it gives the value. A body without the key ends at the next line that
// begins with '['; that line is itself examined as a header, so a repeat of
// the section (directly after the body or further down) is searched next.
// Nothing when the text ends without a match, or when a read error ended it
// (reader.failed() says which).
std::optional<KeyHit> find_key(LineReader& reader, std::string_view section, std::string_view key);

// The 1-based line number of the first header of section, or nothing when
// the text ends without one (or a read error ends it: reader.failed()).
std::optional<std::size_t> find_section(LineReader& reader, std::string_view section);

// Copies value into a caller's buffer of size bytes: at most size - 1 bytes
// of the value, then zero bytes up to and including index size - 1, so that
// every byte of the buffer is written. Writes nothing when size < 1.
void fill_value_buffer(std::string_view value, char* buffer, std::int16_t size);

}  // namespace vorlix::profile
