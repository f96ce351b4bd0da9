#include "picture/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace vorlix::picture {

namespace {

constexpr unsigned kRoots = 1U << GifLzwEncoder::kPixelBits;  // the single-pixel codes 0-15
constexpr unsigned kClearCode = kRoots;
constexpr unsigned kEndCode = kRoots + 1;
constexpr unsigned kFirstFreeCode = kRoots + 2;
constexpr unsigned kTableSize = 1U << GifLzwEncoder::kMaxCodeBits;  // codes 0-4095
constexpr unsigned kPixelMask = kRoots - 1;

// Packs codes least significant bit first into data sub-blocks.
class SubBlockWriter {
 public:
  explicit SubBlockWriter(std::string& out) : out_(out) {}

  void put(unsigned code, unsigned bits) {
    // Fewer than 8 bits wait in bits_, so 8 + 12 of them fit.
    bits_ |= static_cast<std::uint32_t>(code) << bit_count_;
    bit_count_ += bits;
    while (bit_count_ >= 8) {
      put_byte(static_cast<std::uint8_t>(bits_ & 0xFFU));
      bits_ >>= 8U;
      bit_count_ -= 8;
    }
  }

  // The last bits, padded with zeros, the last sub-block and the empty one.
  void finish() {
    if (bit_count_ > 0) put_byte(static_cast<std::uint8_t>(bits_ & 0xFFU));
    bits_ = 0;
    bit_count_ = 0;
    if (used_ > 0) write_block();
    out_ += '\0';
  }

 private:
  void put_byte(std::uint8_t byte) {
    block_[used_++] = static_cast<char>(byte);
    if (used_ == block_.size()) write_block();
  }
  void write_block() {
    out_ += static_cast<char>(used_);
    out_.append(block_.data(), used_);
    used_ = 0;
  }

  std::string& out_;
  std::array<char, 255> block_{};
  std::size_t used_ = 0;
  std::uint32_t bits_ = 0;
  unsigned bit_count_ = 0;
};

}  // namespace

GifLzwEncoder::GifLzwEncoder()
    : next_of_(static_cast<std::size_t>(kTableSize) * kRoots, 0),
      next_code_(kFirstFreeCode),
      code_bits_(kPixelBits + 1) {}

void GifLzwEncoder::clear_table() {
  std::fill_n(next_of_.begin(), static_cast<std::size_t>(next_code_) * kRoots, 0);
  next_code_ = kFirstFreeCode;
  code_bits_ = kPixelBits + 1;
}

void GifLzwEncoder::compress(std::span<const std::uint8_t> pixels, std::size_t stride,
                             std::size_t width, std::size_t height, std::string& out) {
  assert(width >= 1 && height >= 1 && stride >= width);
  assert(pixels.size() >= (height - 1) * stride + width);
  out += static_cast<char>(kPixelBits);
  SubBlockWriter writer(out);
  writer.put(kClearCode, code_bits_);

  // After every code it writes, the decoder counts on the code the encoder
  // assigns next and widens its codes once that code needs another bit:
  // the encoder widens at the same point, after the last code too, so that
  // the end code has the width the decoder reads.
  const auto write_code = [&](unsigned code) {
    writer.put(code, code_bits_);
    if (next_code_ >= (1U << code_bits_) && code_bits_ < kMaxCodeBits) ++code_bits_;
  };

  unsigned prefix = pixels[0] & kPixelMask;  // the code of the string matched so far
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + y * stride;
    for (std::size_t x = y == 0 ? 1 : 0; x < width; ++x) {
      const unsigned pixel = row[x] & kPixelMask;
      std::uint16_t& next = next_of_[prefix * kRoots + pixel];
      if (next != 0) {
        prefix = next;
        continue;
      }
      write_code(prefix);
      if (next_code_ < kTableSize) {
        next = static_cast<std::uint16_t>(next_code_++);
      } else {
        // The table is full: start again, the clear code still at 12 bits.
        writer.put(kClearCode, code_bits_);
        clear_table();
      }
      prefix = pixel;
    }
  }
  write_code(prefix);
  writer.put(kEndCode, code_bits_);
  writer.finish();
  clear_table();
}

}  // namespace vorlix::picture
