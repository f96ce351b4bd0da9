// Small text files addressed by line number (counting from 0: line n is the
// one that follows n lines).
#pragma once

#include <cstdint>

namespace vorlix::profile {

// Reads the line that follows `skip` lines into line (size >= 1), without
// its line end, cut to size - 1 characters.
//   0  read;  1  the file cannot be opened: line untouched
std::uint8_t read_file_line(const char* path, std::uint8_t skip, char* line, std::int16_t size);

// Rewrites a twelve-line file with line number `line_number` (0-11) replaced
// by text.
//   0  rewritten;  1  the file cannot be read;  2  the temporary file or the
//   replacement cannot be written
std::uint8_t replace_file_line(const char* path, std::uint8_t line_number, const char* text,
                               const char* temp_path);

}  // namespace vorlix::profile
