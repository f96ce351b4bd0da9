// make_glyph_table, the build step behind the glyph table, on small fonts
// made here: a complete font becomes a table in code page 437 order
// whatever the font's own order; a font short of any glyph stops the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::picture {
namespace {

void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string utf8(char16_t cp) {
  return std::string(base::encode_utf8(cp).view());
}

struct FontLayout {
  int height = 16;
  int width = 8;
  bool table = true;
  char16_t left_out = 0;  // a code point no glyph is given for
};

// 256 glyphs in reverse order: glyph g is for byte 255 - g, and every one
// of its 16 rows holds that byte. The byte 0 (a blank, U+0020 as 0x20 is)
// gets no code point of its own, and one glyph carries a combining sequence
// as well, which must not count.
std::string psf2(const FontLayout& layout) {
  std::string s = "\x72\xb5\x4a\x86";
  put32(s, 0);
  put32(s, 32);
  put32(s, layout.table ? 1 : 0);
  put32(s, 256);
  put32(s, static_cast<std::uint32_t>(layout.height));
  put32(s, static_cast<std::uint32_t>(layout.height));
  put32(s, static_cast<std::uint32_t>(layout.width));
  for (int g = 0; g < 256; ++g)
    s.append(static_cast<std::size_t>(layout.height), static_cast<char>(255 - g));
  for (int g = 0; g < 256 && layout.table; ++g) {
    const int byte = 255 - g;
    const char16_t cp = base::kCp437CodePoints[static_cast<std::size_t>(byte)];
    if (byte != 0 && cp != layout.left_out) s += utf8(cp);
    if (byte == 'A') s += "\xfe" + utf8(0x263A) + utf8(0x0301);  // a sequence for ☺
    s += '\xff';
  }
  return s;
}

// The same in PSF1 form, 16-bit entries, in code page order (byte 0 again
// without a code point).
std::string psf1() {
  std::string s = "\x36\x04\x02\x10";
  for (int g = 0; g < 256; ++g) s.append(16, static_cast<char>(g));
  for (int g = 0; g < 256; ++g) {
    const char16_t cp = base::kCp437CodePoints[static_cast<std::size_t>(g)];
    if (g != 0) {
      s += static_cast<char>(cp & 0xFF);
      s += static_cast<char>(cp >> 8);
    }
    s += "\xff\xff";
  }
  return s;
}

class GlyphTableMaker : public ::testing::Test {
 protected:
  testing::ProcessResult make(const std::string& font) {
    dir.write("font.psf", font);
    return testing::run_program(dir.path().string(), VORLIX_MAKE_GLYPH_TABLE,
                                {"font.psf", "table.cpp"});
  }
  [[nodiscard]] std::string table() const {
    return vorlix::testing::read_file(dir.file("table.cpp"));
  }
  [[nodiscard]] bool made() const { return std::filesystem::exists(dir.file("table.cpp")); }

  vorlix::testing::TempDir dir;
};

std::string row_of(int byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  std::string rows = "{{";
  for (int i = 0; i < 16; ++i) rows += std::string(i > 0 ? "," : "") + hex;
  return rows + "}},  // " + hex + "\n";
}

TEST_F(GlyphTableMaker, ACompleteFontBecomesATableInCodePageOrder) {
  for (const std::string& font : {psf2({}), psf1()}) {
    const auto r = make(font);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string t = table();
    for (const int byte : {0x01, 0x41, 0x7F, 0xB0, 0xDB, 0xFE, 0xFF})
      EXPECT_NE(t.find(row_of(byte)), std::string::npos) << byte;
    // Byte 0 is drawn as a blank: the glyph of U+0020, which is byte 0x20's.
    EXPECT_NE(t.find("{{0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,0x20,"
                     "0x20}},  // 0x00\n"),
              std::string::npos);
    EXPECT_NE(t.find("kGlyphFontName = \"font.psf\""), std::string::npos);
  }
}

TEST_F(GlyphTableMaker, AFontThatCannotServeStopsTheBuild) {
  struct Case {
    const char* name;
    std::string font;
    const char* told;
  };
  FontLayout no_shade;
  no_shade.left_out = 0x2591;  // ░, byte 0xB0
  FontLayout no_table;
  no_table.table = false;
  FontLayout tall;
  tall.height = 14;
  FontLayout wide;
  wide.width = 9;
  const Case cases[] = {
      {"a missing glyph", psf2(no_shade), "no glyph for byte 0xB0 (U+2591)"},
      {"no Unicode table", psf2(no_table), "no Unicode table"},
      {"8 x 14", psf2(tall), "not 8 x 16"},
      {"9 wide", psf2(wide), "not 8 x 16"},
      {"cut short", psf2({}).substr(0, 32 + 256 * 16 + 100), "Unicode table"},
      {"not a font", "hello", "not a PSF font"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("table.cpp"));
    const auto r = make(c.font);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(made()) << c.name;
  }
}

}  // namespace
}  // namespace vorlix::picture
