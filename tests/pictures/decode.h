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

struct GifMovie {
  int width = 0;
  int height = 0;
  int loop_count = -1;  // the NETSCAPE2.0 count (0: forever); -1 when absent
  std::vector<int> delays_cs;
  // The whole screen after each frame is drawn over the one before.
  std::vector<RgbImage> screens;
  bool only_do_not_dispose = true;  // every frame keeps the one before
};

// Nothing when giflib cannot read the file.
std::optional<GifMovie> read_gif(const std::string& path);

// Where two pictures of one size first differ, for failure messages.
std::string first_difference(const RgbImage& a, const RgbImage& b);

}  // namespace vorlix::picture_test
