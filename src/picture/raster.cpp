#include "picture/raster.h"

#include <cassert>

#include "picture/glyphs.h"

namespace vorlix::picture {

Raster draw_cells(std::span<const std::uint8_t> cells, int width, int height, Blink blink) {
  assert(width >= 0 && height >= 0);
  assert(cells.size() >= 2U * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  Raster raster;
  raster.width = width * kGlyphWidth;
  raster.height = height * kGlyphHeight;
  raster.pixels.resize(static_cast<std::size_t>(raster.width) *
                       static_cast<std::size_t>(raster.height));
  const auto stride = static_cast<std::size_t>(raster.width);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const std::size_t cell =
          2 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(col));
      const Glyph& glyph = kGlyphs[cells[cell]];
      const CellColours colours = cell_colours(cells[cell + 1], blink);
      std::uint8_t* out = raster.pixels.data() +
                          static_cast<std::size_t>(row * kGlyphHeight) * stride +
                          static_cast<std::size_t>(col * kGlyphWidth);
      for (int y = 0; y < kGlyphHeight; ++y, out += stride) {
        const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < kGlyphWidth; ++x)
          out[x] = (bits & (0x80U >> static_cast<unsigned>(x))) != 0 ? colours.foreground
                                                                     : colours.background;
      }
    }
  }
  return raster;
}

}  // namespace vorlix::picture
