// The 8 x 16 glyphs of code page 437 that pictures are drawn with: one
// entry for every byte, in code page order, each 16 rows of 8 pixels (the
// top row first, the leftmost pixel in bit 7).
//
// The table is made at build time by make_glyph_table from a PSF console
// font (see CMakeLists.txt), so the programs need no font file when they
// run. Each byte's glyph is found through the font's Unicode table by the
// byte's code point in base/cp437.h; a font that lacks any of the 256
// stops the build, so no glyph is ever drawn in place of another.
#pragma once

#include <array>
#include <cstdint>

namespace vorlix::picture {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// Defined in the generated source.
extern const std::array<Glyph, 256> kGlyphs;

// The name of the font file the table was made from, for messages.
extern const char* const kGlyphFontName;

}  // namespace vorlix::picture
