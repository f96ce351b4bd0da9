#include "picture/raster.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "picture/glyphs.h"

namespace vorlix::picture {

namespace {

// Each of the 256 pixel rows a glyph row can be, as eight bytes: 0xFF where
// the pixel is set (bit 7 the leftmost pixel, the first byte in memory),
// 0x00 where not. A row of a cell is then drawn with one 8-byte store:
// (mask AND foreground) OR (NOT mask AND background).
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> pixels{};
    for (unsigned x = 0; x < 8; ++x) pixels[x] = (bits & (0x80U >> x)) != 0 ? 0xFF : 0x00;
    masks[bits] = std::bit_cast<std::uint64_t>(pixels);
  }
  return masks;
}();

// A colour number in every byte of a word.
constexpr std::uint64_t spread(std::uint8_t colour) {
  return 0x0101010101010101ULL * colour;
}

}  // namespace

Raster draw_cells(std::span<const std::uint8_t> cells, int width, int height, Blink blink) {
  static_assert(kGlyphWidth == 8, "a glyph row is drawn as one 8-byte word");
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
      const std::uint64_t foreground = spread(colours.foreground);
      const std::uint64_t background = spread(colours.background);
      std::uint8_t* out = raster.pixels.data() +
                          static_cast<std::size_t>(row * kGlyphHeight) * stride +
                          static_cast<std::size_t>(col * kGlyphWidth);
      for (int y = 0; y < kGlyphHeight; ++y, out += stride) {
        const std::uint64_t mask = kRowMasks[glyph[static_cast<std::size_t>(y)]];
        const std::uint64_t pixels = (mask & foreground) | (~mask & background);
        std::memcpy(out, &pixels, sizeof pixels);
      }
    }
  }
  return raster;
}

}  // namespace vorlix::picture
