// vorlix-ansi's own reading of SAUCE records: where the art ends, and the
// width and iCE flag a record gives.
#include "sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlix::ansi_tool {
namespace {

// The defaults describe a plain ANSi record 80 columns wide, behind an end-of-file mark and
// without comments. Each case changes only what it is about.
struct Fields {
  std::uint8_t data_type = 1;  // character
  std::uint8_t file_type = 1;  // ANSi
  int width = 80;
  int comment_lines = 0;      // written before the record
  int comments_claimed = -1;  // the record's count; -1: comment_lines
  std::uint8_t flags = 0;
  bool eof_mark = true;
  const char* id = "SAUCE00";
};

// Builds the 128 bytes of a record. The id must be exactly 7 characters, as a longer or shorter
// one would shift every offset after it. The width is stored low byte first: 300 becomes 0x2C,
// 0x01.
std::string record(const Fields& f) {
  std::string r(128, ' ');
  r.replace(0, 7, f.id);
  r[94] = static_cast<char>(f.data_type);
  r[95] = static_cast<char>(f.file_type);
  r[96] = static_cast<char>(f.width & 0xFF);
  r[97] = static_cast<char>((f.width >> 8) & 0xFF);
  r[98] = 25;
  r[99] = 0;
  r[104] = static_cast<char>(f.comments_claimed >= 0 ? f.comments_claimed : f.comment_lines);
  r[105] = static_cast<char>(f.flags);
  return r;
}

// Keeps the order of a real file: art, mark, comment block, record. The block is 5 bytes of name
// and 64 for each line, so two lines take 133.
std::string art_with(const std::string& art, const Fields& f) {
  std::string file = art;
  if (f.eof_mark) file += '\x1a';
  if (f.comment_lines > 0)
    file += "COMNT" + std::string(64 * static_cast<std::size_t>(f.comment_lines), 'c');
  return file + record(f);
}

// The size is passed along, so zero bytes inside the record do not end the data.
Sauce read(const std::string& file) {
  return read_sauce({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
}

TEST(Sauce, WhereTheArtEndsAndWhatTheRecordGives) {
  // The art holds the word SAUCE itself, so a reader that took the first match for the record
  // would cut it short.
  const std::string art = "\x1b[1;31mSAUCE art\r\n";
  Fields ice;
  // 0x13 and 0x12 differ only in bit 0, the iCE flag; the other bits must not switch it on.
  ice.flags = 0x13;
  Fields other_bits;
  other_bits.flags = 0x12;
  Fields comments;
  comments.comment_lines = 2;
  Fields claimed;
  claimed.comments_claimed = 3;  // no COMNT block there
  Fields too_many;
  // 255 lines would need 5 + 255 * 64 = 16325 bytes before the record, far more than the file has.
  // The count must not lead the reader in front of the first byte.
  too_many.comments_claimed = 255;
  Fields no_mark;
  no_mark.eof_mark = false;
  Fields zero;
  zero.width = 0;
  Fields wide;
  wide.width = 300;
  Fields narrow;
  narrow.width = 44;
  Fields untyped;
  untyped.data_type = 0;
  // The flag is set here and for the binary type below, yet ice is expected false: flags and width
  // count only for types where they have that meaning.
  untyped.flags = 1;
  Fields binary;
  binary.data_type = 5;
  binary.flags = 1;
  Fields animation;
  animation.file_type = 2;
  animation.width = 132;
  Fields tundra;
  tundra.file_type = 8;
  Fields version;
  version.id = "SAUCE01";

  struct Case {
    const char* name;
    std::string file;
    bool present;
    std::size_t art_size;
    std::optional<int> width;
    bool ice;
  };
  // Without a valid record the whole file is art, mark included: 129 is the mark and 128 record
  // bytes, 131 adds the trailing line end. With one, all end-of-file marks before it are cut off,
  // a width of 0 counts as none, and 300 is held to 255.
  const Case cases[] = {
      {"no record", art, false, art.size(), std::nullopt, false},
      {"record and mark", art_with(art, {}), true, art.size(), 80, false},
      {"iCE flag", art_with(art, ice), true, art.size(), 80, true},
      {"other flag bits", art_with(art, other_bits), true, art.size(), 80, false},
      {"comment block", art_with(art, comments), true, art.size(), 80, false},
      {"comments claimed, none there", art_with(art, claimed), true, art.size(), 80, false},
      {"more comments than file", art_with(art, too_many), true, art.size(), 80, false},
      {"no end-of-file mark", art_with(art, no_mark), true, art.size(), 80, false},
      {"two end-of-file marks", art_with(art + "\x1a", {}), true, art.size(), 80, false},
      {"width 0", art_with(art, zero), true, art.size(), std::nullopt, false},
      {"width 300", art_with(art, wide), true, art.size(), 255, false},
      {"width 44", art_with(art, narrow), true, art.size(), 44, false},
      {"no data type", art_with(art, untyped), true, art.size(), std::nullopt, false},
      {"binary text", art_with(art, binary), true, art.size(), std::nullopt, false},
      {"ANSiMation", art_with(art, animation), true, art.size(), 132, false},
      {"TundraDraw", art_with(art, tundra), true, art.size(), std::nullopt, false},
      {"record not at the end", art_with(art, {}) + "\r\n", false, art.size() + 131, std::nullopt,
       false},
      {"another version", art_with(art, version), false, art.size() + 129, std::nullopt, false},
      {"the record alone", record({}), true, 0, 80, false},
      {"too short for a record", "SAUCE00", false, 7, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const Sauce s = read(c.file);
    EXPECT_EQ(s.present, c.present) << c.name;
    EXPECT_EQ(s.art_size, c.art_size) << c.name;
    // Both sides are optional, so a missing width equals only a missing width and never 0.
    EXPECT_EQ(s.width, c.width) << c.name;
    EXPECT_EQ(s.ice, c.ice) << c.name;
  }
}

}  // namespace
}  // namespace vorlix::ansi_tool
