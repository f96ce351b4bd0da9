// Reading the pictures back in tests: PNG through libpng, GIF through
// giflib, as RGB pixels, so that a test looks at what a viewer shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/palette.h"

namespace vorlix::picture_test {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

  [[nodiscard]] picture::Rgb at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// Nothing when the file is no PNG libpng can read.
std::optional<RgbImage> read_png(const std::string& path);

struct FrameRect {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

struct GifMovie {
  int width = 0;
  int height = 0;
  int loop_count = -1;  // the NETSCAPE2.0 count (0: forever); -1 when absent
  std::vector<int> delays_cs;
  std::vector<FrameRect> rects;  // where each frame's image lies on the screen
  bool any_local_colour_table = false;
  // The whole screen after each frame is drawn over the one before.
  std::vector<RgbImage> screens;
  bool only_do_not_dispose = true;  // every frame keeps the one before
};

// Nothing when giflib cannot read the file.
std::optional<GifMovie> read_gif(const std::string& path);

// One frame's LZW codes as giflib's own code reader takes them (its code
// widths, its reset at a clear code): what they stand for, and whether the
// stream is whole. The pixel decoder (read_gif) stops at the last pixel
// without looking for the end code; this looks for it.
struct LzwCodes {
  bool starts_with_clear = false;
  bool ends_with_end_code = false;      // read where the pixels end, as the next code
  std::size_t codes = 0;                // data codes
  std::size_t pixels = 0;               // the pixels they stand for
  int clears = 0;                       // clear codes after the first
  std::size_t pixels_before_clear = 0;  // the pixels before the second clear code
};
// Nothing when giflib cannot read the file, or a code is none the decoder
// can know at that point.
std::optional<std::vector<LzwCodes>> read_gif_codes(const std::string& path);

// Where two pictures of one size first differ, for failure messages.
std::string first_difference(const RgbImage& a, const RgbImage& b);

}  // namespace vorlix::picture_test
