// How vorlix-ansi render shows a cell buffer: in colour on a terminal, or
// as plain text. (The raw form is the buffer itself.)
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vorlix::ansi_tool {

// Row by row from the cursor's line: the UTF-8 glyph of every cell in its
// colours (the 16 PC colours, blink), colours reset at the end of each row.
std::string coloured_picture(std::span<const std::uint8_t> cells, int width, int height);

// Row by row as UTF-8 text lines without colour, trailing blanks cut.
std::string text_picture(std::span<const std::uint8_t> cells, int width, int height);

}  // namespace vorlix::ansi_tool
