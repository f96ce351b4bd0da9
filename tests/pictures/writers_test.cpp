// The PNG and GIF writers read back by the decoders of libpng and giflib:
// the edges of GIF's LZW (each code width's first code, the table full, a
// single pixel, large frames), random images and animations, and PNG's
// sizes and chunks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "picture/gif_animation.h"
#include "picture/palette.h"
#include "picture/png_image.h"
#include "picture/raster.h"
#include "rasters.h"
#include "support/temp_dir.h"

namespace vorlix::picture {
namespace {

using picture_test::as_rgb;
using picture_test::filled;
using picture_test::first_difference;
using picture_test::FrameRect;

// A raster of random colours below `colours`, in runs of 1 to longest_run
// pixels of one colour.
Raster random_raster(std::mt19937& rng, int width, int height, unsigned colours,
                     unsigned longest_run) {
  Raster r = filled(width, height, 0);
  std::size_t i = 0;
  while (i < r.pixels.size()) {
    const auto colour = static_cast<std::uint8_t>(rng() % colours);
    for (std::size_t run = 1 + rng() % longest_run; run > 0 && i < r.pixels.size(); --run)
      r.pixels[i++] = colour;
  }
  return r;
}

// A single colour's n-th code stands for n pixels (each code's string is
// the one before and one pixel more), so an image of more than (n-1)n/2
// and at most n(n+1)/2 pixels ends with its n-th code. This one has the
// fewest rows of at most 65535 pixels and as many pixels as they hold.
Raster single_colour_ending_with_code(std::size_t n) {
  const std::size_t most = n * (n + 1) / 2;
  const std::size_t rows = (most + 65534) / 65535;  // far fewer than n
  return filled(static_cast<int>(most / rows), static_cast<int>(rows), 2);
}

struct LzwCase {
  std::string name;
  Raster raster;
  std::optional<std::size_t> codes;  // the number of data codes, where it is known
  int clears;                        // clear codes after the first; -1: at least one
};

TEST(GifLzw, EveryCodeWidthTheFullTableAndTheEdgesOfSizeReadBack) {
  std::vector<LzwCase> cases;
  cases.push_back({"one pixel", filled(1, 1, 9), 1, 0});
  // After the code that makes the next code need another bit, every code,
  // the end code included, is a bit wider: images ending just before,
  // with, and just after that code, for each width from 6 to 12 bits.
  for (std::size_t next = 32; next <= 2048; next *= 2) {
    for (const std::size_t n : {next - 18, next - 17, next - 16})
      cases.push_back({"a single colour ending with code " + std::to_string(n) + " (next code " +
                           std::to_string(next) + ")",
                       single_colour_ending_with_code(n), n, 0});
  }
  std::mt19937 rng(4096);
  // Noise fills the table in a few thousand pixels: the images end where
  // the noise's first clear code would come, just before it, and just
  // after, where the new table's 5-bit codes begin.
  const Raster noise = random_raster(rng, 65535, 1, 16, 1);
  const std::size_t full = [&] {
    const vorlix::testing::TempDir scratch;
    GifAnimation animation(noise.width, 1);
    std::string gif;
    if (!animation.add_frame(noise, 5) || !animation.finish(gif)) return std::size_t{0};
    const auto codes = picture_test::read_gif_codes(scratch.write("noise.gif", gif));
    return codes && codes->size() == 1 ? (*codes)[0].pixels_before_clear : 0;
  }();
  ASSERT_GT(full, 1000U);
  for (const std::size_t pixels : {full - 1, full, full + 1}) {
    Raster prefix = noise;
    prefix.width = static_cast<int>(pixels);
    prefix.pixels.resize(pixels);
    cases.push_back({"noise ending " + std::to_string(static_cast<long>(pixels - full)) +
                         " pixels from where its table is full",
                     prefix, std::nullopt, pixels > full ? 1 : 0});
  }
  cases.push_back(
      {"noise in 16 colours, a screen", random_raster(rng, 640, 400, 16, 1), std::nullopt, -1});
  cases.push_back({"the widest frame", random_raster(rng, 65535, 2, 3, 40), std::nullopt, -1});
  cases.push_back({"the tallest frame", random_raster(rng, 1, 65535, 16, 3), std::nullopt, -1});
  Raster above_15 = filled(32, 1, 0);
  for (std::size_t i = 0; i < 32; ++i) above_15.pixels[i] = static_cast<std::uint8_t>(16 + i * 7);
  cases.push_back({"colour numbers above 15, taken modulo 16", above_15, std::nullopt, 0});

  const vorlix::testing::TempDir dir;
  for (const LzwCase& c : cases) {
    SCOPED_TRACE(c.name);
    GifAnimation animation(c.raster.width, c.raster.height);
    ASSERT_TRUE(animation.add_frame(c.raster, 5)) << animation.error();
    std::string gif;
    ASSERT_TRUE(animation.finish(gif)) << animation.error();
    const std::string path = dir.write("lzw.gif", gif);

    const auto movie = picture_test::read_gif(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->screens.size(), 1U);
    const picture_test::RgbImage expected = as_rgb(c.raster);
    EXPECT_TRUE(movie->screens[0] == expected) << first_difference(movie->screens[0], expected);

    const auto codes = picture_test::read_gif_codes(path);
    ASSERT_TRUE(codes);
    ASSERT_EQ(codes->size(), 1U);
    const picture_test::LzwCodes& f = (*codes)[0];
    EXPECT_TRUE(f.starts_with_clear);
    EXPECT_TRUE(f.ends_with_end_code);
    EXPECT_EQ(f.pixels, c.raster.pixels.size());
    if (c.codes) {
      EXPECT_EQ(f.codes, *c.codes);
    }
    if (c.clears >= 0) {
      EXPECT_EQ(f.clears, c.clears);
    } else {
      EXPECT_GT(f.clears, 0);
    }
  }
}

bool row_differs(const picture_test::RgbImage& a, const picture_test::RgbImage& b, int y, int left,
                 int right) {
  for (int x = left; x <= right; ++x)
    if (!(a.at(x, y) == b.at(x, y))) return true;
  return false;
}
bool column_differs(const picture_test::RgbImage& a, const picture_test::RgbImage& b, int x,
                    int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    if (!(a.at(x, y) == b.at(x, y))) return true;
  return false;
}

// Random sizes, colours, runs and changes from frame to frame: every frame
// reads back as drawn, in the smallest rectangle that holds its changes,
// with its delay, and its codes end with the end code.
TEST(GifLzw, RandomAnimationsReadBackAsDrawn) {
  std::mt19937 rng(2026);
  const vorlix::testing::TempDir dir;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int limit = round % 10 == 9 ? 700 : 120;
    const int width = 1 + static_cast<int>(rng() % static_cast<unsigned>(limit));
    const int height = 1 + static_cast<int>(rng() % static_cast<unsigned>(limit));
    static constexpr std::array<unsigned, 4> kColours = {1, 2, 5, 16};
    static constexpr std::array<unsigned, 3> kRuns = {1, 4, 200};
    const unsigned colours = kColours[rng() % kColours.size()];
    const unsigned run = kRuns[rng() % kRuns.size()];

    std::vector<Raster> frames = {random_raster(rng, width, height, colours, run)};
    std::vector<int> delays = {static_cast<int>(rng() % 65536)};
    for (unsigned more = rng() % 4; more > 0; --more) {
      Raster next = frames.back();
      // A random rectangle drawn anew (which may change nothing).
      const int left = static_cast<int>(rng() % static_cast<unsigned>(width));
      const int top = static_cast<int>(rng() % static_cast<unsigned>(height));
      const int w = 1 + static_cast<int>(rng() % static_cast<unsigned>(width - left));
      const int h = 1 + static_cast<int>(rng() % static_cast<unsigned>(height - top));
      const Raster patch = random_raster(rng, w, h, colours, run);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          next.pixels[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(left + x)] = patch.at(x, y);
      frames.push_back(next);
      delays.push_back(static_cast<int>(rng() % 65536));
    }

    GifAnimation animation(width, height);
    for (std::size_t i = 0; i < frames.size(); ++i)
      ASSERT_TRUE(animation.add_frame(frames[i], static_cast<std::uint16_t>(delays[i])));
    std::string gif;
    ASSERT_TRUE(animation.finish(gif)) << animation.error();
    const std::string path = dir.write("random.gif", gif);

    const auto movie = picture_test::read_gif(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->width, width);
    EXPECT_EQ(movie->height, height);
    EXPECT_EQ(movie->loop_count, 0);
    EXPECT_TRUE(movie->only_do_not_dispose);
    EXPECT_EQ(movie->delays_cs, delays);
    ASSERT_EQ(movie->screens.size(), frames.size());
    const auto codes = picture_test::read_gif_codes(path);
    ASSERT_TRUE(codes);
    ASSERT_EQ(codes->size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const picture_test::RgbImage expected = as_rgb(frames[i]);
      ASSERT_TRUE(movie->screens[i] == expected) << first_difference(movie->screens[i], expected);
      const FrameRect& r = movie->rects[i];
      EXPECT_TRUE((*codes)[i].ends_with_end_code);
      EXPECT_EQ((*codes)[i].pixels,
                static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
      if (i == 0) {
        EXPECT_EQ(r, (FrameRect{0, 0, width, height}));
      } else if (frames[i] == frames[i - 1]) {
        EXPECT_EQ(r, (FrameRect{0, 0, 1, 1}));
      } else {
        // Every edge of the rectangle holds a change: none is smaller.
        const picture_test::RgbImage& a = movie->screens[i - 1];
        const picture_test::RgbImage& b = movie->screens[i];
        const int right = r.left + r.width - 1;
        const int bottom = r.top + r.height - 1;
        EXPECT_TRUE(row_differs(a, b, r.top, r.left, right));
        EXPECT_TRUE(row_differs(a, b, bottom, r.left, right));
        EXPECT_TRUE(column_differs(a, b, r.left, r.top, bottom));
        EXPECT_TRUE(column_differs(a, b, right, r.top, bottom));
      }
    }
  }
}

// The chunks of a PNG file, each with its CRC checked over type and data.
struct Chunk {
  std::string type;
  std::string data;
};
std::optional<std::vector<Chunk>> chunks_of(const std::string& png) {
  static const std::string kSignature("\x89PNG\r\n\x1A\n", 8);
  if (png.compare(0, 8, kSignature) != 0) return std::nullopt;
  const auto u32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24U) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16U) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8U) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at < png.size();) {
    if (png.size() - at < 12) return std::nullopt;
    const std::size_t size = u32(at);
    if (png.size() - at - 12 < size) return std::nullopt;
    const auto crc = static_cast<std::uint32_t>(crc32(
        0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(4 + size)));
    if (crc != u32(at + 8 + size)) return std::nullopt;
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, size)});
    at += 12 + size;
  }
  return chunks;
}

TEST(PngImage, SizesReadBackAsDrawnInCheckedChunks) {
  std::mt19937 rng(15948);
  Raster above_15 = filled(16, 1, 0);
  for (std::size_t i = 0; i < 16; ++i) above_15.pixels[i] = static_cast<std::uint8_t>(16 * i + i);
  const struct {
    std::string name;
    Raster raster;
    std::size_t least_idat_chunks;
  } cases[] = {
      {"one pixel", filled(1, 1, 14), 1},
      {"an odd width: the last pixel a half byte", random_raster(rng, 3, 5, 16, 1), 1},
      {"one column", random_raster(rng, 1, 300, 16, 2), 1},
      {"colour numbers above 15, taken modulo 16", above_15, 1},
      // 4-bit noise hardly compresses: 750,000 bytes of rows.
      {"noise beyond one chunk", random_raster(rng, 3000, 500, 16, 1), 11},
  };
  const vorlix::testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png;
    std::string error;
    ASSERT_TRUE(encode_png(c.raster, png, error)) << error;

    const auto chunks = chunks_of(png);
    ASSERT_TRUE(chunks) << "a signature, and chunks of the right lengths and CRCs";
    ASSERT_GE(chunks->size(), 5U);
    const Chunk& header = chunks->front();
    EXPECT_EQ(header.type, "IHDR");
    std::string expected_header(13, '\0');
    for (int i = 0; i < 4; ++i) {
      expected_header[static_cast<std::size_t>(i)] =
          static_cast<char>((static_cast<unsigned>(c.raster.width) >> (24U - 8U * i)) & 0xFFU);
      expected_header[static_cast<std::size_t>(4 + i)] =
          static_cast<char>((static_cast<unsigned>(c.raster.height) >> (24U - 8U * i)) & 0xFFU);
    }
    expected_header[8] = 4;  // bits a pixel
    expected_header[9] = 3;  // a palette image
    EXPECT_EQ(header.data, expected_header);
    EXPECT_EQ((*chunks)[1].type, "sRGB");
    EXPECT_EQ((*chunks)[2].type, "PLTE");
    std::string palette;
    for (const Rgb& rgb : kPalette)
      palette += {static_cast<char>(rgb.r), static_cast<char>(rgb.g), static_cast<char>(rgb.b)};
    EXPECT_EQ((*chunks)[2].data, palette);
    std::size_t idat = 0;
    for (std::size_t i = 3; i + 1 < chunks->size(); ++i) {
      EXPECT_EQ((*chunks)[i].type, "IDAT");
      EXPECT_LE((*chunks)[i].data.size(), 65536U);
      ++idat;
    }
    EXPECT_GE(idat, c.least_idat_chunks);
    EXPECT_EQ(chunks->back().type, "IEND");
    EXPECT_EQ(chunks->back().data, "");

    const auto image = picture_test::read_png(dir.write("sizes.png", png));
    ASSERT_TRUE(image);
    const picture_test::RgbImage expected = as_rgb(c.raster);
    EXPECT_TRUE(*image == expected) << first_difference(*image, expected);
  }
}

TEST(PngImage, ARasterWithoutPixelsOrWithTheWrongNumberIsRefused) {
  Raster short_of_pixels = filled(4, 4, 1);
  short_of_pixels.pixels.pop_back();
  for (const Raster& r : {filled(0, 3, 1), filled(3, 0, 1), short_of_pixels}) {
    std::string png = "old";
    std::string error;
    EXPECT_FALSE(encode_png(r, png, error)) << r.width << "x" << r.height;
    EXPECT_EQ(png, "");
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vorlix::picture
