// How vorlix-ansi render shows a cell buffer: the cells as they are, in
// colour on a terminal, or as plain text.
#pragma once

#include <cstdint>
#include <span>

namespace vorlix::ansi_tool {

// The 2 x width x height bytes of the buffer, unchanged.
void write_raw(int fd, std::span<const std::uint8_t> cells);

// Row by row from the cursor's line: the UTF-8 glyph of every cell in its
// colours (the 16 PC colours, blink), colours reset at the end of each row.
void write_coloured(int fd, std::span<const std::uint8_t> cells, int width, int height);

// Row by row as UTF-8 text lines without colour, trailing blanks cut.
void write_text(int fd, std::span<const std::uint8_t> cells, int width, int height);

}  // namespace vorlix::ansi_tool
