#include "picture/png_image.h"

#include <png.h>

#include <array>

#include "picture/palette.h"

namespace vorlix::picture {

namespace {

// libpng's simplified API keeps its state in the image: png_image_free
// releases it whatever happened, as png_image's own contract asks.
class PngImage {
 public:
  PngImage() {
    image_.version = PNG_IMAGE_VERSION;
    image_.opaque = nullptr;
  }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage() { png_image_free(&image_); }
  png_image& get() { return image_; }

 private:
  png_image image_{};
};

}  // namespace

bool encode_png(const Raster& raster, std::string& out, std::string& error) {
  out.clear();
  std::array<std::uint8_t, 3 * kPalette.size()> colormap{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colormap[3 * i] = kPalette[i].r;
    colormap[3 * i + 1] = kPalette[i].g;
    colormap[3 * i + 2] = kPalette[i].b;
  }
  PngImage image;
  png_image& png = image.get();
  png.width = static_cast<png_uint_32>(raster.width);
  png.height = static_cast<png_uint_32>(raster.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(kPalette.size());
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, raster.pixels.data(), raster.width,
                                colormap.data()) == 0) {
    error = png.message;
    return false;
  }
  out.resize(size);
  if (png_image_write_to_memory(&png, out.data(), &size, 0, raster.pixels.data(), raster.width,
                                colormap.data()) == 0) {
    error = png.message;
    out.clear();
    return false;
  }
  out.resize(size);
  return true;
}

}  // namespace vorlix::picture
