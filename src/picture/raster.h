// A cell buffer drawn as pixels: every cell its 8 x 16 glyph (glyphs.h), the
// set pixels in the cell's foreground colour, the others in its background
// colour. Pixels are colour numbers 0-15 into kPalette (palette.h), one
// byte each, row by row from the top left.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorlix::picture {

// What the blink bit (bit 7 of an attribute) does in a picture, which
// cannot blink.
enum class Blink : std::uint8_t {
  ignored,  // the cell is drawn in its colours, as if it did not blink
  ice,      // iCE colours: the bit brightens the background (colours 8-15)
};

struct Raster {
  int width = 0;                     // pixels
  int height = 0;                    // pixels
  std::vector<std::uint8_t> pixels;  // width * height colour numbers

  [[nodiscard]] std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  friend bool operator==(const Raster&, const Raster&) = default;
};

// The foreground and background colour numbers of a text attribute.
struct CellColours {
  std::uint8_t foreground;
  std::uint8_t background;
};
[[nodiscard]] constexpr CellColours cell_colours(std::uint8_t attr, Blink blink) {
  auto background = static_cast<std::uint8_t>((attr >> 4U) & 0x07U);
  if (blink == Blink::ice && (attr & 0x80U) != 0)
    background = static_cast<std::uint8_t>(background + 8);
  return {static_cast<std::uint8_t>(attr & 0x0FU), background};
}

// Draws width x height cells (2 bytes each, character then attribute, row
// by row: the layout of the cell-buffer renderer) into a raster of
// 8 * width by 16 * height pixels. cells must hold 2 * width * height bytes.
[[nodiscard]] Raster draw_cells(std::span<const std::uint8_t> cells, int width, int height,
                                Blink blink);

}  // namespace vorlix::picture
