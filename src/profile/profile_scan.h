// The lookups of the profile format over any LineReader, file or memory,
// whole lines or in pieces. get_profile_string and profile_section_exists
// are these scans around an open file, read in pieces; the fuzzers and
// tests run them over text in memory, and the updates read in blocks of
// lookup_capacity(), so every caller follows exactly the same rules (see
// profile_format.h).
//
// In pieces a line is matched by its first capacity() bytes alone: a reader
// of lookup_capacity() bytes or more holds all that a match can depend on
// (a header of the section is that short; a key line's key and "=" are
// that short), and a longer line is passed over unheld.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "profile/line_reader.h"

namespace vorlix::profile {

struct KeyHit {
  // Valid until the reader's next call. In pieces the value as far as the
  // reader holds the line: at least its first capacity() - key.size() - 1
  // bytes (all of it when it is shorter).
  std::string_view value;
  std::size_t line_number;  // 1-based line of the key line
};

// The smallest capacity() of a reader in pieces with which find_key() and
// find_section() find what they find with whole lines, and a hit holds the
// value's first value_bytes bytes: a header of section must arrive complete
// (a line shorter than capacity() does), a key line needs its key, the "="
// and the value bytes wanted.
constexpr std::size_t lookup_capacity(std::string_view section, std::string_view key,
                                      std::size_t value_bytes) {
  const std::size_t header = section.size() + 2 + 1;
  const std::size_t key_line = key.size() + 1 + value_bytes;
  return header > key_line ? header : key_line;
}

// Finds the value of key in section (a reader in pieces of at least
// lookup_capacity(section, key, 0) bytes). Scans from the reader's current line:
// the first header of section opens a body, and the first key line of key
// in it gives the value. A body without the key ends at the next line that
// begins with '['; that line is itself examined as a header, so a repeat of
// the section (directly after the body or further down) is searched next.
// Nothing when the text ends without a match, or when a read error ended it
// (reader.failed() says which).
std::optional<KeyHit> find_key(LineReader& reader, std::string_view section, std::string_view key);

// The 1-based line number of the first header of section, or nothing when
// the text ends without one (or a read error ends it: reader.failed()). A
// reader in pieces needs lookup_capacity(section, "", 0) bytes.
std::optional<std::size_t> find_section(LineReader& reader, std::string_view section);

// Copies value into a caller's buffer of size bytes: at most size - 1 bytes
// of the value, then zero bytes up to and including index size - 1, so that
// every byte of the buffer is written. Writes nothing when size < 1.
void fill_value_buffer(std::string_view value, char* buffer, std::int16_t size);

}  // namespace vorlix::profile
