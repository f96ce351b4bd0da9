// Small text files addressed by line number (counting from 0: line n is the
// one that follows n lines). Lines are read under the text rules of
// line_reader.h: a line of any length, zero bytes included, counts as one
// line; carriage returns are dropped; the first Ctrl-Z ends the text. As
// with profiles (profile.h), only a regular file is read, opened without
// waiting (a FIFO, a socket, a device or a directory cannot be opened for
// reading), memory in use does not depend on the file, and replacements of
// one file are serialised across processes by a lock (file_update.h).
#pragma once

#include <cstdint>

#include "profile/profile_results.h"

namespace vorlix::profile {

// Reads the line that follows `skip` lines into line, without its line end
// (any number of lines: a door information file's are counted in 8 bits,
// other files may be longer).
// size is the buffer's capacity counting the terminating zero.
//   kRead (0): line holds the line's first size - 1 bytes (all of it when it
//      is shorter) and a terminating zero; nothing after that zero is written
//   kCannotRead (1): the file cannot be opened for reading, or a read error
//      stopped the reading: line untouched
//   kNoSuchLine (2): the file ends before the wanted line: line holds the
//      empty string
// With size < 1 (or a null line) nothing is written; the result is the same.
LineReadResult read_file_line(const char* path, unsigned skip, char* line, std::int16_t size);

// Rewrites a file of (usually) twelve lines with line number line_number
// replaced by text, and puts the new text in the file's place whole or not
// at all (see file_update.h: temporary file, rename, symbolic links,
// permissions). temp_path names the temporary file; null picks a unique
// name beside the file. Either way it is gone when the call returns.
//  - Line numbers 0 to 11 are replaced; a larger number changes no line.
//  - The replaced line ends with CR LF; every other line keeps its text and
//    its line end (now CR LF), and a last line without a line feed that is
//    not replaced still has none. A Ctrl-Z and everything after it are gone.
//  - Lines after the twelfth are kept.
//  - A file with fewer lines than line_number + 1 gets empty lines up to the
//    new line, which becomes its last line; no other line is invented.
//   kWritten (0)
//   kCannotRead (1): the file cannot be opened for reading (or a read error
//      stopped the rewrite), or it is no regular file: the file unchanged
//   kCannotWrite (2): the temporary file cannot be created or written (a
//      full disk, a size limit, an I/O error), the file cannot be opened for
//      writing, or it cannot be replaced; also when text holds a line feed,
//      carriage return or Ctrl-Z: the file unchanged
LineReplaceResult replace_file_line(const char* path, std::uint8_t line_number, const char* text,
                                    const char* temp_path);

}  // namespace vorlix::profile
