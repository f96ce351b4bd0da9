// Rasters for the picture tests, and the RGB a viewer shows of one.
#pragma once

#include <cstdint>

#include "decode.h"
#include "picture/palette.h"
#include "picture/raster.h"

namespace vorlix::picture_test {

inline picture::Raster filled(int width, int height, std::uint8_t colour) {
  picture::Raster r;
  r.width = width;
  r.height = height;
  r.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
  return r;
}

// The raster in the palette's colours, a colour number taken modulo 16.
inline RgbImage as_rgb(const picture::Raster& r) {
  RgbImage image;
  image.width = r.width;
  image.height = r.height;
  image.rgb.reserve(3 * r.pixels.size());
  for (const std::uint8_t p : r.pixels) {
    const picture::Rgb c = picture::kPalette[p & 0x0FU];
    image.rgb.push_back(c.r);
    image.rgb.push_back(c.g);
    image.rgb.push_back(c.b);
  }
  return image;
}

}  // namespace vorlix::picture_test
