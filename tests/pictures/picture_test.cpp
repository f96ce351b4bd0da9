// The picture library: the glyph table the build made, drawing cells as
// pixels, PNG and GIF files read back with libpng and giflib, and writing a
// picture file whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include "decode.h"
#include "picture/gif_animation.h"
#include "picture/glyphs.h"
#include "picture/palette.h"
#include "picture/picture_file.h"
#include "picture/png_image.h"
#include "picture/raster.h"
#include "rasters.h"
#include "support/temp_dir.h"

namespace vorlix::picture {
namespace {

using picture_test::as_rgb;
using picture_test::filled;
using picture_test::read_gif;
using picture_test::read_png;

// Each glyph that is not a blank goes into a set, and insert reports false for one already there,
// so two bytes sharing a shape fail at the second byte.
TEST(GlyphTable, EveryByteHasItsOwnGlyphAndOnlyTheBlanksAreEmpty) {
  std::set<Glyph> distinct;
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph& g = kGlyphs[static_cast<std::size_t>(byte)];
    const bool blank = std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
    // The bytes drawn empty are 0x00, the space 0x20 and 0xFF. They equal one another, so they
    // stay out of the set, where they would count as repeats.
    const bool meant_blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
    EXPECT_EQ(blank, meant_blank) << "byte " << byte;
    if (!meant_blank) {
      EXPECT_TRUE(distinct.insert(g).second) << "byte " << byte << " repeats a glyph";
    }
  }
  // 256 bytes less the three blanks leave 253.
  EXPECT_EQ(distinct.size(), 253U);
}

// Shapes that only the code page 437 order gives (in Latin-1, 0xDB is Û
// and 0xDD is Ý).
TEST(GlyphTable, BlockGlyphsStandWhereCodePage437PutsThem) {
  const Glyph& full = kGlyphs[0xDB];
  const Glyph& lower = kGlyphs[0xDC];
  const Glyph& upper = kGlyphs[0xDF];
  for (std::size_t row = 0; row < kGlyphHeight; ++row) {
    EXPECT_EQ(full[row], 0xFF) << row;
    EXPECT_EQ(kGlyphs[0xDD][row], 0xF0) << row;  // left half
    EXPECT_EQ(kGlyphs[0xDE][row], 0x0F) << row;  // right half
    // OR and AND together show that the two halves fill every row and share no pixel. That alone
    // would also pass with the halves swapped, so the first row of one and the last row of the
    // other are checked after the loop.
    EXPECT_EQ(lower[row] | upper[row], 0xFF) << row;
    EXPECT_EQ(lower[row] & upper[row], 0x00) << row;
    EXPECT_EQ(kGlyphs[0xB3][row], kGlyphs[0xB3][0]) << row;  // a vertical line
  }
  EXPECT_EQ(upper[0], 0xFF);
  EXPECT_EQ(lower[kGlyphHeight - 1], 0xFF);
  // The loop only shows that all rows of 0xB3 are equal, which an empty glyph would satisfy too.
  EXPECT_NE(kGlyphs[0xB3][0], 0);
}

TEST(CellColours, BlinkIsIgnoredOrBrightensTheBackground) {
  struct Case {
    std::uint8_t attr;
    Blink blink;
    std::uint8_t fg, bg;
  };
  // The low four bits are the foreground, bits 4 to 6 the background. Bit 7 is dropped under
  // ignored and adds 8 to the background under ice: 0x9E is 14 on 1, or 14 on 9.
  const Case cases[] = {
      {0x07, Blink::ignored, 7, 0}, {0x1F, Blink::ignored, 15, 1}, {0x9E, Blink::ignored, 14, 1},
      {0x9E, Blink::ice, 14, 9},    {0x1F, Blink::ice, 15, 1},     {0xF0, Blink::ice, 0, 15},
      {0xF0, Blink::ignored, 0, 7},
  };
  for (const Case& c : cases) {
    const CellColours colours = cell_colours(c.attr, c.blink);
    // The braces turn the byte into an int, so a failure prints a number and not a character.
    EXPECT_EQ(colours.foreground, c.fg) << int{c.attr};
    EXPECT_EQ(colours.background, c.bg) << int{c.attr};
  }
}

// The buffer holds pairs of character and attribute, row by row. A full block shows only its
// foreground (0x16 gives 6) and a blank only its background (0x4F gives 4), so one colour is
// expected over each whole cell.
TEST(DrawCells, EachCellIsItsGlyphInItsColours) {
  // Two cells: a full block in brown on blue, a blank in white on red.
  const std::array<std::uint8_t, 4> cells = {0xDB, 0x16, ' ', 0x4F};
  const Raster r = draw_cells(cells, 2, 1, Blink::ignored);
  ASSERT_EQ(r.width, 16);
  ASSERT_EQ(r.height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(r.at(x, y), 6);
      EXPECT_EQ(r.at(8 + x, y), 4);
    }
  }
  // The second row of 'A' in the first cell of a 1 x 2 buffer lies in the
  // pixel rows 0-15; the second cell starts at pixel row 16.
  const std::array<std::uint8_t, 4> column = {'A', 0x07, 0xDB, 0x02};
  const Raster c = draw_cells(column, 1, 2, Blink::ignored);
  ASSERT_EQ(c.height, 32);
  // Pixel row 16 is the first of the second cell, a full block with attribute 0x02, hence colour
  // 2.
  EXPECT_EQ(c.at(0, 16), 2);
  // The top bit of a glyph row is the leftmost pixel: 0x80 >> x picks column x. Attribute 0x07
  // gives 7 where the bit is set and 0 elsewhere.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(c.at(x, y), (kGlyphs['A'][static_cast<std::size_t>(y)] & (0x80 >> x)) != 0 ? 7 : 0);
}

TEST(PngImage, ReadsBackAsThePaletteColours) {
  Raster r = filled(16, 2, 0);
  // The first row holds each index from 0 to 15 once; the second stays 0.
  for (int i = 0; i < 16; ++i) r.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::string png;
  std::string error;
  ASSERT_TRUE(encode_png(r, png, error)) << error;
  const vorlix::testing::TempDir dir;
  const std::string path = dir.write("p.png", png);
  const auto image = read_png(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, as_rgb(r));
  // as_rgb takes its colours from kPalette as well, so a wrong palette entry could pass the
  // comparison above. This value is written out to catch that.
  EXPECT_EQ(image->at(6, 0), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
}

TEST(GifAnimation, FramesDelaysAndLoopReadBack) {
  std::vector<Raster> frames = {filled(40, 30, 1), filled(40, 30, 1), filled(40, 30, 1)};
  frames[1].pixels[5 * 40 + 7] = 14;  // one pixel changes
  frames[2] = frames[1];              // nothing changes
  frames[2].pixels.back() = 4;        // ... but the last pixel
  std::vector<Raster> shown = {frames[0], frames[1], frames[1], frames[2]};
  const std::vector<std::uint16_t> delays = {7, 2, 65535, 120};

  GifAnimation animation(40, 30);
  for (std::size_t i = 0; i < shown.size(); ++i)
    ASSERT_TRUE(animation.add_frame(shown[i], delays[i]));
  std::string gif;
  ASSERT_TRUE(animation.finish(gif)) << animation.error();
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");

  const vorlix::testing::TempDir dir;
  const auto movie = read_gif(dir.write("a.gif", gif));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->width, 40);
  EXPECT_EQ(movie->height, 30);
  EXPECT_EQ(movie->loop_count, 0);  // forever
  EXPECT_TRUE(movie->only_do_not_dispose);
  EXPECT_EQ(movie->delays_cs, (std::vector<int>{7, 2, 65535, 120}));
  EXPECT_FALSE(movie->any_local_colour_table);
  // The first frame whole, then only what changed; nothing changed is one
  // pixel at the top left.
  EXPECT_EQ(movie->rects, (std::vector<picture_test::FrameRect>{
                              {0, 0, 40, 30}, {7, 5, 1, 1}, {0, 0, 1, 1}, {39, 29, 1, 1}}));
  ASSERT_EQ(movie->screens.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(movie->screens[i], as_rgb(shown[i])) << "frame " << i;
}

TEST(GifAnimation, AFrameOfAnotherSizeNoFrameOrASizeOutOfRangeFails) {
  GifAnimation animation(8, 8);
  std::string gif = "old";
  EXPECT_FALSE(animation.finish(gif));
  EXPECT_EQ(gif, "");
  GifAnimation other(8, 8);
  EXPECT_FALSE(other.add_frame(filled(8, 9, 0), 2));
  EXPECT_FALSE(other.finish(gif));
  EXPECT_FALSE(other.error().empty());

  for (const auto& [width, height] : {std::pair{0, 5}, {5, 0}, {65536, 1}, {1, 65536}}) {
    GifAnimation too_large(width, height);
    EXPECT_FALSE(too_large.add_frame(filled(width, height, 0), 2)) << width << "x" << height;
    EXPECT_FALSE(too_large.finish(gif));
    EXPECT_EQ(gif, "");
  }

  // Once finished, an animation takes nothing more.
  GifAnimation done(2, 2);
  ASSERT_TRUE(done.add_frame(filled(2, 2, 3), 2));
  ASSERT_TRUE(done.finish(gif));
  std::string again;
  EXPECT_FALSE(done.finish(again));
  EXPECT_FALSE(done.add_frame(filled(2, 2, 3), 2));
}

TEST(PictureFile, WritesWholeAndLeavesNoTemporaryFile) {
  const vorlix::testing::TempDir dir;
  const std::string path = dir.file("out.png");
  ASSERT_EQ(write_picture_file(path, "first"), 0);
  // The second write meets an existing file, which must be replaced in full.
  ASSERT_EQ(write_picture_file(path, "second"), 0);
  EXPECT_EQ(vorlix::testing::read_file(path), "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IRUSR, 0U);
  EXPECT_NE(st.st_mode & S_IWUSR, 0U);
}

TEST(PictureFile, ThroughASymbolicLinkTheTargetGetsThePictureAndKeepsItsMode) {
  const vorlix::testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "art");
  const std::string target = dir.write("art/real.png", "old picture");
  // 0640 differs from the 0644 a new file gets under the umask 022, so a replaced file that lost
  // its mode would show.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = dir.file("shown.png");
  // A relative link target is resolved from the folder of the link, not from the current one.
  std::filesystem::create_symlink("art/real.png", link);
  ASSERT_EQ(write_picture_file(link, "new picture"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
  EXPECT_EQ(vorlix::testing::read_file(target), "new picture");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / "art"))
    ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left beside the target";

  // A new picture gets the mode of any new file.
  const mode_t mask = umask(022);
  ASSERT_EQ(write_picture_file(dir.file("new.png"), "x"), 0);
  // The umask belongs to the whole process, so the old one is put back for the tests that follow.
  umask(mask);
  ASSERT_EQ(stat(dir.file("new.png").c_str(), &st), 0);
  // New files ask for 0666, and the umask 022 leaves 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644U);
}

TEST(PictureFile, FailuresAreTold) {
  const vorlix::testing::TempDir dir;
  // The missing folders are not created; the result is the errno value itself.
  EXPECT_EQ(write_picture_file(dir.file("no/such/folder.png"), "x"), ENOENT);
  EXPECT_EQ(write_picture_file(dir.path().string(), "x"), EISDIR);
  EXPECT_EQ(write_picture_file("/dev/full", "x"), ENOSPC);  // not a regular file: written into
}

}  // namespace
}  // namespace vorlix::picture
