// Small text files addressed by line number (counting from 0: line n is the
// one that follows n lines). Lines are read under the text rules of
// line_reader.h: a line of any length, zero bytes included, counts as one
// line; carriage returns are dropped; the first Ctrl-Z ends the text.
#pragma once

#include <cstdint>

namespace vorlix::profile {

// Reads the line that follows `skip` lines into line, without its line end.
// size is the buffer's capacity counting the terminating zero.
//   0  read: line holds the line's first size - 1 bytes (all of it when it
//      is shorter) and a terminating zero; nothing after that zero is written
//   1  the file cannot be opened for reading, or a read error stopped the
//      reading: line untouched
//   2  the file ends before the wanted line: line holds the empty string
// With size < 1 (or a null line) nothing is written; the result is the same.
std::uint8_t read_file_line(const char* path, std::uint8_t skip, char* line, std::int16_t size);

// Rewrites a twelve-line file with line number `line_number` (0-11) replaced
// by text.
//   0  rewritten;  1  the file cannot be read;  2  the temporary file or the
//   replacement cannot be written
std::uint8_t replace_file_line(const char* path, std::uint8_t line_number, const char* text,
                               const char* temp_path);

}  // namespace vorlix::profile
