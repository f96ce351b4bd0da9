// The variable-length-code LZW compression of a GIF image's pixels
// (GIF89a, its appendix F), for pixels of 4 bits (the 16 PC colours).
//
// Each image's codes start with a clear code and end with the end code.
// Codes start 5 bits wide (the minimum code size 4, plus one) and grow by a
// bit whenever the next code to be assigned no longer fits, up to 12 bits;
// once code 4095 is assigned, the next code written is followed by a clear
// code, and a new table starts. The codes are packed least significant bit first into
// sub-blocks of at most 255 bytes, ended by an empty one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorlix::picture {

class GifLzwEncoder {
 public:
  static constexpr unsigned kPixelBits = 4;  // the minimum code size
  static constexpr unsigned kMaxCodeBits = 12;

  GifLzwEncoder();

  // Appends one image's data to out: the minimum code size, then the
  // sub-blocks. The image is height rows of width pixels; row y begins at
  // pixels[y * stride]. A pixel's colour number is taken modulo 16. width
  // and height are at least 1, and pixels holds every row.
  void compress(std::span<const std::uint8_t> pixels, std::size_t stride, std::size_t width,
                std::size_t height, std::string& out);

 private:
  void clear_table();

  // The table: the code of a code's string followed by one more pixel, at
  // code * 16 + pixel; 0 where there is none (no such string has the code
  // 0, which stands for a single pixel). Kept between images, so that a
  // frame allocates nothing; only the rows of assigned codes are cleared.
  std::vector<std::uint16_t> next_of_;
  unsigned next_code_ = 0;
  unsigned code_bits_ = 0;
};

}  // namespace vorlix::picture
