// The console player: shows an ANSI art file on the local text console.
//
// What the bytes do
// -----------------
//
// Ordinary bytes go to the console's print, which draws them as glyphs in
// the current attribute and handles 7 (bell), 8 (left, erasing nothing),
// 10 (down in the same column) and 13 (column 1) itself, wrapping past the
// right edge and scrolling below the last row. Control sequences (see
// sequence_reader.h) drive the console:
//
//   ESC[nA ESC[nB ESC[nC ESC[nD  up, down, forward, back by n (empty: 1),
//                                stopping at the screen's edge
//   ESC[r;cH  ESC[rH  ESC[H      go to row r, column c (the column stays
//                                without ";"; empty text is the top left)
//   ESC[J  ESC[K                 clear the screen (cursor to the top left),
//                                clear to the end of the line; whatever
//                                their parameters
//   ESC[...m                     colours, by the table of colour_table.h;
//                                the console's attribute follows at once
//   ESC[s  ESC[u                 save and restore the cursor position
//
// Every other sequence does nothing. The player starts from the console as
// it is (its attribute, its cursor, its cells) and leaves it as the file
// left it. The saved position starts as column 0, row 0, which is off the
// screen, so ESC[u before any ESC[s leaves the cursor where it is.
//
// Choices where nothing else decides
// ----------------------------------
//
// Where nothing else decides:
//   - A position off the screen (row or column 0, beyond the height or
//     width, negative) leaves the cursor where it was. Positions are taken
//     as they are: ESC[300H is off a 25-row screen, not row 300 - 256.
//   - A negative count moves the other way (ESC[-2A moves two rows down);
//     when that leaves the screen the cursor stays.
//   - A read error stops the reading: what was shown stays, the result is
//     kArtReadError (2).
#pragma once

#include <cstdint>
#include <span>

#include "ansi/art_file.h"
#include "console/console.h"

namespace vorlix::ansi {

// Plays the file at path (raw bytes, byte 26 included) on console.
// kArtDone (0): read to its end; kArtCannotOpen (1): the file cannot be
// opened (or is a directory), the console is untouched; kArtReadError (2).
std::uint8_t play_ansi_file(const char* path, console::Console& console);

// The same for a file already open, for a caller that must know the file
// opens before it touches the terminal: kArtCannotOpen when it is not open.
std::uint8_t play_ansi_file(ArtFile& file, console::Console& console);

// The same for bytes in memory, as one whole file. Gives kArtDone.
std::uint8_t play_ansi_bytes(std::span<const std::uint8_t> bytes, console::Console& console);

}  // namespace vorlix::ansi
