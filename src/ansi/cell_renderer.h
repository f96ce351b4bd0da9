// The cell-buffer renderer: interprets an ANSI art file into a buffer of
// character cells that the caller owns, touching neither the console nor
// any terminal.
//
// The buffer
// ----------
//
// The buffer holds width x height cells in row-major order, 2 bytes a cell:
// the cell at row r, column c (from 0) starts at byte 2 * (r * width + c),
// its first byte the CP437 character, its second the text attribute (bits
// 0-3 foreground, 4-6 background, 7 blink), as in PC text-mode memory.
//
// Rendering
// ---------
//
// Rendering starts from every cell a blank (32) in attribute 7, the cursor
// and the saved position at the top-left cell and the current attribute 7.
// The same control sequences as the console player are read, with the same
// sequence reading and colour table (see console_player.h); the renderer
// keeps its own cursor and differs from the player in these points:
//   - 13 returns to column 0, 8 moves one column left unless in column 0
//     (erasing nothing), 10 moves one row down keeping the column; every
//     other byte, 0, 7, 9 and 26 included, is stored as a character in the
//     current attribute;
//   - after the last column the cursor goes to column 0 of the next row;
//     below the last row the buffer scrolls up one row and the last row
//     keeps what it held (so it repeats the row above it); writing the
//     bottom-right cell scrolls at once;
//   - ESC[J and ESC[K write blanks in the current attribute; ESC[J homes
//     the cursor;
//   - ESC[u before any ESC[s goes to the top-left cell;
//   - a colour sequence changes only the attribute of cells written later.
//
// Choices where nothing else decides
// ----------------------------------
//
// Where nothing else decides:
//   - A position outside the buffer (row or column 0 or negative, beyond the
//     height or width) is clamped to the buffer's edge, each coordinate on
//     its own, as terminals do: ESC[;5H is row 0, column 4; ESC[99;99H is
//     the bottom-right cell. No position, count or parameter ever addresses
//     a cell outside the buffer.
//   - A negative count moves the other way, clamped at the edge
//     (ESC[-2A moves two rows down).
//   - A read error stops the reading: the buffer holds what was rendered
//     until then and the result is kArtReadError (2).
//   - A width or height of 0 is refused with kArtBadSize (3) before the
//     file is opened: nothing is written.
//
// The core
// --------
//
// The renderer's core is cell_sink.h; the project's tools use the same
// core through cell_canvas.h, for pictures taller than 255 rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ansi/art_file.h"

namespace vorlix::ansi {

// Renders the file at path into cells, which must hold 2 * width * height
// bytes. kArtDone (0): read to its end, the buffer holds the picture;
// kArtCannotOpen (1): the file cannot be opened (or is a directory), the
// buffer is untouched; kArtReadError (2); kArtBadSize (3): width or height
// is 0 or cells is null, nothing written.
std::uint8_t render_ansi_to_buffer(const char* path, std::uint8_t* cells, std::uint8_t width,
                                   std::uint8_t height);

// The same for bytes in memory, as one whole file; kArtBadSize also when
// cells is smaller than 2 * width * height bytes. Gives kArtDone otherwise.
std::uint8_t render_ansi_bytes(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> cells,
                               std::uint8_t width, std::uint8_t height);

// The same with the bytes handed to the interpreter in pieces of piece
// bytes (1 when piece is 0), as a file is read: the picture is the same for
// every piece size. Pieces shorter than 8 bytes never take the word-at-a-
// time paths, so tests compare those paths with the byte-at-a-time ones.
std::uint8_t render_ansi_pieces(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> cells,
                                std::uint8_t width, std::uint8_t height, std::size_t piece);

}  // namespace vorlix::ansi
