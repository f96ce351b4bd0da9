#include "picture/gif_animation.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "picture/palette.h"

namespace vorlix::picture {

namespace {

constexpr int kLargestSide = 65535;  // a GIF's sizes are 16-bit numbers

// GIF's numbers are 2 bytes, the least significant first.
void put_u16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFFU);
  out += static_cast<char>((v >> 8U) & 0xFFU);
}

// The smallest rectangle holding every pixel in which a and b differ.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};
Rect changed_rect(const Raster& a, const Raster& b) {
  int left = a.width;
  int right = -1;
  int top = a.height;
  int bottom = -1;
  for (int y = 0; y < a.height; ++y) {
    const std::uint8_t* pa =
        a.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    const std::uint8_t* pb =
        b.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width);
    if (std::equal(pa, pa + a.width, pb)) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < a.width; ++x) {
      if (pa[x] != pb[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (bottom < 0) return {0, 0, 1, 1};  // nothing changed: one pixel, as it was
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifAnimation::GifAnimation(int width, int height) : width_(width), height_(height) {}

bool GifAnimation::fail(const char* why) {
  failed_ = true;
  error_ = why;
  bytes_.clear();
  return false;
}

// The header, the logical screen with the global colour table, and the
// loop.
bool GifAnimation::start() {
  if (width_ < 1 || width_ > kLargestSide || height_ < 1 || height_ > kLargestSide)
    return fail("a picture size out of range (1 to 65535 pixels a side)");
  bytes_ = "GIF89a";
  put_u16(bytes_, static_cast<unsigned>(width_));
  put_u16(bytes_, static_cast<unsigned>(height_));
  // A global colour table of 2^(3 + 1) entries, 8 bits a primary, unsorted;
  // background colour 0; no aspect ratio.
  bytes_ += static_cast<char>(0x80U | (7U << 4U) | (GifLzwEncoder::kPixelBits - 1));
  bytes_ += '\0';
  bytes_ += '\0';
  static_assert(kPalette.size() == 1U << GifLzwEncoder::kPixelBits);
  for (const Rgb& c : kPalette) {
    bytes_ += static_cast<char>(c.r);
    bytes_ += static_cast<char>(c.g);
    bytes_ += static_cast<char>(c.b);
  }
  // Loop forever: an application extension NETSCAPE2.0 whose sub-block 1
  // holds the count of loops, 0.
  bytes_ += "\x21\xFF\x0BNETSCAPE2.0";
  bytes_ += std::string_view("\x03\x01\x00\x00\x00", 5);
  return true;
}

bool GifAnimation::add_frame(const Raster& raster, std::uint16_t delay_cs) {
  if (failed_) return false;
  if (finished_) return fail("a frame after the end of the animation");
  if (raster.width != width_ || raster.height != height_ ||
      raster.pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
    return fail("a frame of the wrong size");
  if (frames_ == 0 && !start()) return false;

  // The graphic control extension: disposal 1 (do not dispose), no user
  // input, no transparent colour; the delay.
  bytes_ += "\x21\xF9\x04";
  bytes_ += static_cast<char>(1U << 2U);
  put_u16(bytes_, delay_cs);
  // The transparent colour's place, unused without its flag (255, as the
  // pictures this program wrote before had it), and the block's end.
  bytes_ += std::string_view("\xFF\0", 2);

  const Rect r = frames_ == 0 ? Rect{0, 0, width_, height_} : changed_rect(previous_, raster);
  // The image descriptor: its place and size, no local colour table, not
  // interlaced.
  bytes_ += '\x2C';
  put_u16(bytes_, static_cast<unsigned>(r.left));
  put_u16(bytes_, static_cast<unsigned>(r.top));
  put_u16(bytes_, static_cast<unsigned>(r.width));
  put_u16(bytes_, static_cast<unsigned>(r.height));
  bytes_ += '\0';
  const auto stride = static_cast<std::size_t>(width_);
  const std::size_t first =
      static_cast<std::size_t>(r.top) * stride + static_cast<std::size_t>(r.left);
  lzw_.compress(std::span(raster.pixels).subspan(first), stride, static_cast<std::size_t>(r.width),
                static_cast<std::size_t>(r.height), bytes_);

  previous_ = raster;
  ++frames_;
  return true;
}

bool GifAnimation::finish(std::string& out) {
  out.clear();
  if (failed_) return false;
  if (finished_) return fail("the animation is already finished");
  if (frames_ == 0) return fail("an animation without frames");
  bytes_ += '\x3B';  // the trailer
  finished_ = true;
  out = std::move(bytes_);
  bytes_.clear();
  return true;
}

}  // namespace vorlix::picture
