// make_glyph_table: the build step that turns a PSF console font into the
// C++ source of the glyph table (glyphs.h).
//
//   make_glyph_table FONT.psf[.gz] OUT.cpp
//
// The font must be 8 x 16 and carry a Unicode table (PSF1 with its table
// bit, or PSF2 with its table flag); it may be gzip-compressed. For every
// code page 437 byte the glyph is the one the Unicode table gives the
// byte's code point (base/cp437.h), so the font's own glyph order does
// not matter. When any of the 256 code points has no glyph, nothing is
// written: every missing byte is named on standard error and the exit
// status is 1, which stops the build.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "common/path_names.h"

namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 16;

class GzFile {
 public:
  explicit GzFile(const char* path) : file_(gzopen(path, "rb")) {}
  GzFile(const GzFile&) = delete;
  GzFile& operator=(const GzFile&) = delete;
  ~GzFile() {
    if (file_ != nullptr) gzclose(file_);
  }
  [[nodiscard]] gzFile get() const { return file_; }

 private:
  gzFile file_;
};

// The whole (uncompressed) file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_font(const char* path) {
  const GzFile file(path);
  if (file.get() == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const int n = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8U) | (b[at + 2] << 16U) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24U);
}

struct Font {
  std::size_t glyph_count = 0;
  std::size_t glyph_offset = 0;  // where the glyph bitmaps start
  std::size_t table_offset = 0;  // where the Unicode table starts
  bool psf2 = false;
  std::map<std::uint32_t, std::size_t> glyph_of;  // code point -> glyph (first one given)
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "make_glyph_table: %s\n", message.c_str());
  return false;
}

// PSF1: 0x36 0x04, mode, bytes per glyph (= height, 8 pixels wide). Mode
// bit 0: 512 glyphs; bit 1: a Unicode table of 16-bit entries follows.
bool read_psf1_header(std::span<const std::uint8_t> b, Font& font) {
  if (b.size() < 4) return fail("the font is too short");
  const std::uint8_t mode = b[2];
  if (b[3] != kHeight) return fail("the font is not 16 pixels high");
  if ((mode & 0x02) == 0) return fail("the font has no Unicode table");
  font.glyph_count = (mode & 0x01) != 0 ? 512 : 256;
  font.glyph_offset = 4;
  font.table_offset = 4 + font.glyph_count * kHeight;
  return true;
}

// PSF2: magic, version, header size, flags, length, bytes per glyph,
// height, width, all 32-bit little-endian. Flag bit 0: a Unicode table of
// UTF-8 entries follows.
bool read_psf2_header(std::span<const std::uint8_t> b, Font& font) {
  if (b.size() < 32) return fail("the font is too short");
  const std::uint32_t header = le32(b, 8);
  const std::uint32_t flags = le32(b, 12);
  const std::uint32_t length = le32(b, 16);
  const std::uint32_t glyph_bytes = le32(b, 20);
  if (le32(b, 24) != kHeight || le32(b, 28) != kWidth || glyph_bytes != kHeight)
    return fail("the font is not 8 x 16");
  if ((flags & 0x01) == 0) return fail("the font has no Unicode table");
  if (length > 65536 || header < 32 || header > b.size())
    return fail("the font's header is damaged");
  font.psf2 = true;
  font.glyph_count = length;
  font.glyph_offset = header;
  font.table_offset = header + static_cast<std::size_t>(length) * glyph_bytes;
  return true;
}

// One UTF-8 code point at b[at], its length in len; nothing when malformed.
std::optional<std::uint32_t> utf8_at(std::span<const std::uint8_t> b, std::size_t at,
                                     std::size_t& len) {
  const std::uint8_t lead = b[at];
  std::uint32_t cp = 0;
  if (lead < 0x80) {
    len = 1;
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2;
    cp = lead & 0x1FU;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    cp = lead & 0x0FU;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    cp = lead & 0x07U;
  } else {
    return std::nullopt;
  }
  if (at + len > b.size()) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b[at + i] & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6U) | (b[at + i] & 0x3FU);
  }
  return cp;
}

// Each glyph's entry: single code points, then (after a sequence mark)
// combining sequences, which are skipped, then the end mark.
bool read_unicode_table(std::span<const std::uint8_t> b, Font& font) {
  std::size_t at = font.table_offset;
  for (std::size_t glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (font.psf2) {
        if (at >= b.size()) return fail("the Unicode table ends early");
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          in_sequences = true;
          ++at;
          continue;
        }
        std::size_t len = 0;
        const auto cp = utf8_at(b, at, len);
        if (!cp) return fail("the Unicode table is damaged");
        at += len;
        if (!in_sequences) font.glyph_of.emplace(*cp, glyph);
      } else {
        if (at + 2 > b.size()) return fail("the Unicode table ends early");
        const std::uint32_t u = b[at] | (b[at + 1] << 8U);
        at += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) {
          in_sequences = true;
          continue;
        }
        if (!in_sequences) font.glyph_of.emplace(u, glyph);
      }
    }
  }
  return true;
}

std::string hex2(unsigned v) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "0x%02X", v & 0xFFU);
  return buf.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyph_table FONT.psf[.gz] OUT.cpp\n");
    return 64;
  }
  const std::string font_path = argv[1];
  const auto bytes = read_font(argv[1]);
  if (!bytes) {
    fail(font_path + ": cannot read the font");
    return 1;
  }
  const std::span<const std::uint8_t> b(*bytes);
  Font font;
  bool ok = false;
  if (b.size() >= 2 && b[0] == 0x36 && b[1] == 0x04)
    ok = read_psf1_header(b, font);
  else if (b.size() >= 4 && le32(b, 0) == 0x864AB572U)
    ok = read_psf2_header(b, font);
  else
    ok = fail("not a PSF font");
  if (ok && font.table_offset > b.size()) ok = fail("the glyphs end early");
  if (!ok || !read_unicode_table(b, font)) {
    std::fprintf(stderr, "make_glyph_table: %s: unusable font\n", font_path.c_str());
    return 1;
  }

  std::array<std::size_t, 256> glyph_of_byte{};
  int missing = 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char16_t cp = vorlix::base::kCp437CodePoints[byte];
    const auto found = font.glyph_of.find(cp);
    if (found == font.glyph_of.end()) {
      std::fprintf(stderr, "make_glyph_table: %s: no glyph for byte %s (U+%04X)\n",
                   font_path.c_str(), hex2(static_cast<unsigned>(byte)).c_str(),
                   static_cast<unsigned>(cp));
      ++missing;
      continue;
    }
    glyph_of_byte[byte] = found->second;
  }
  if (missing > 0) return 1;

  const std::string font_name(vorlix::base_name(font_path));
  std::string out;
  out += "// Made by make_glyph_table from the console font " + font_name + ": do not edit.\n";
  out += "#include \"picture/glyphs.h\"\n\nnamespace vorlix::picture {\n\n";
  out += "const char* const kGlyphFontName = \"" + font_name + "\";\n\n";
  out += "const std::array<Glyph, 256> kGlyphs = {{\n";
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const std::size_t at = font.glyph_offset + glyph_of_byte[byte] * kHeight;
    out += "    {{";
    for (int row = 0; row < kHeight; ++row) {
      if (row > 0) out += ",";
      out += hex2(b[at + static_cast<std::size_t>(row)]);
    }
    out += "}},  // " + hex2(static_cast<unsigned>(byte)) + "\n";
  }
  out += "}};\n\n}  // namespace vorlix::picture\n";

  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_glyph_table: %s: cannot write\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
