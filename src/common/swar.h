// Bytes eight at a time in a 64-bit word (SWAR): the tight loops of the
// interpreters look for ESC in text and for the final letter of a
// sequence, and the profile reader for line ends and counts line feeds. In
// both the next match is usually a few bytes away, where a loop of one byte
// a step loses most of its time on the branch that ends it.
//
// Each mask function gives a word with bit 7 of byte i set when byte i of
// the input word is a match. Unless said otherwise only the lowest set bit
// is exact (a borrow may mark bytes above a true match), which is all that
// first_match needs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorlix {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;

// The eight bytes at p, the byte at p first in the low bits.
[[nodiscard]] inline std::uint64_t load_word(const void* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Bytes equal to b.
[[nodiscard]] constexpr std::uint64_t bytes_equal(std::uint64_t w, std::uint8_t b) {
  const std::uint64_t x = w ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighs;
}

// Bytes equal to b, exact in every byte: with the high bit masked off
// first, adding 0x7F to a byte sets its high bit unless the byte is zero,
// and no carry crosses into the next byte.
[[nodiscard]] constexpr std::uint64_t bytes_equal_exact(std::uint64_t w, std::uint8_t b) {
  const std::uint64_t x = w ^ (kOnes * b);
  return ~(((x & kLows) + kLows) | x) & kHighs;
}

// Bytes below b, for b from 1 to 128.
[[nodiscard]] constexpr std::uint64_t bytes_below(std::uint64_t w, std::uint8_t b) {
  return (w - kOnes * b) & ~w & kHighs;
}

// Bytes below b, for b from 1 to 128, exact in every byte: a byte is below
// b when its high bit is clear and its low seven bits plus 128 - b stay
// below 128 (a sum that never carries into the next byte).
[[nodiscard]] constexpr std::uint64_t bytes_below_exact(std::uint64_t w, std::uint8_t b) {
  return ~(((w & kLows) + kOnes * static_cast<std::uint8_t>(0x80 - b)) | w) & kHighs;
}

// The marks of an exact mask as eight bits, bit i for byte i. The multiplier
// moves the mark of byte i (bit 8i after the shift) to bit 56 + i; no two of
// its partial products meet in a bit, so nothing carries.
[[nodiscard]] constexpr unsigned marked_bits(std::uint64_t exact_mask) {
  return static_cast<unsigned>(((exact_mask >> 7) * 0x0102040810204080ULL) >> 56);
}

// The index (0..7) of the first byte marked in mask; mask must not be 0.
[[nodiscard]] constexpr int first_match(std::uint64_t mask) {
  return std::countr_zero(mask) / 8;
}

// The first byte in [p, end) whose word mask is set, or end: eight bytes a
// step while eight are left, then one at a time. Never reads at or past end.
template <class Byte, class WordMask, class ByteTest>
[[nodiscard]] const Byte* find_first(const Byte* p, const Byte* end, WordMask word_mask,
                                     ByteTest byte_test) {
  static_assert(sizeof(Byte) == 1);
  while (end - p >= 8) {
    const std::uint64_t mask = word_mask(load_word(p));
    if (mask != 0) return p + first_match(mask);
    p += 8;
  }
  while (p != end && !byte_test(*p)) ++p;
  return p;
}

// The last byte of [p, end) that equals b, or null when none does: eight
// bytes a step from the end while eight are left (the exact mask, so its
// highest mark is a true match), then one at a time.
template <class Byte>
[[nodiscard]] const Byte* find_last_equal(const Byte* p, const Byte* end, std::uint8_t b) {
  static_assert(sizeof(Byte) == 1);
  while (end - p >= 8) {
    const std::uint64_t mask = bytes_equal_exact(load_word(end - 8), b);
    if (mask != 0) return end - 8 + (63 - std::countl_zero(mask)) / 8;
    end -= 8;
  }
  while (end != p) {
    if (static_cast<std::uint8_t>(*--end) == b) return end;
  }
  return nullptr;
}

// How many bytes of [p, end) equal b. Each byte of a lane counter takes the
// marks of its lane for at most 255 words before the lanes are summed.
template <class Byte>
[[nodiscard]] std::size_t count_equal(const Byte* p, const Byte* end, std::uint8_t b) {
  static_assert(sizeof(Byte) == 1);
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
  std::size_t n = 0;
  while (end - p >= 8) {
    std::uint64_t lanes = 0;
    for (int words = 0; words < 255 && end - p >= 8; ++words, p += 8)
      lanes += bytes_equal_exact(load_word(p), b) >> 7;
    // Four 16-bit lanes of at most 510 each, then their sum in the top lane.
    const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
    n += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
  }
  for (; p != end; ++p) n += static_cast<std::uint8_t>(*p) == b ? 1 : 0;
  return n;
}

}  // namespace vorlix
