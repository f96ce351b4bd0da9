// Finding bytes eight at a time in a 64-bit word (SWAR): the tight loops of
// the interpreters look for ESC in text and for the final letter of a
// sequence, and in art both are usually a few bytes away, where a loop of
// one byte a step loses most of its time on the branch that ends it.
//
// Each mask function gives a word with bit 7 of byte i set when byte i of
// the input word is a match. Only the lowest set bit is exact (a borrow may
// mark bytes above a true match), which is all that first_match needs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vorlix::ansi {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The eight bytes at p, the byte at p first in the low bits.
[[nodiscard]] inline std::uint64_t load_word(const std::uint8_t* p) {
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

// Bytes below b, for b from 1 to 128.
[[nodiscard]] constexpr std::uint64_t bytes_below(std::uint64_t w, std::uint8_t b) {
  return (w - kOnes * b) & ~w & kHighs;
}

// Bytes that are ASCII letters, "A"-"Z" or "a"-"z"; exact in every byte.
[[nodiscard]] constexpr std::uint64_t letter_bytes(std::uint64_t w) {
  const std::uint64_t folded = (w | (kOnes * 0x20)) & ~kHighs;     // 0x20..0x7F per byte
  const std::uint64_t from_a = folded + kOnes * (0x80 - 'a');      // bit 7: folded >= 'a'
  const std::uint64_t past_z = folded + kOnes * (0x80 - 'z' - 1);  // bit 7: folded > 'z'
  return from_a & ~past_z & ~w & kHighs;  // ~w: no byte above 127 is a letter
}

// The index (0..7) of the first byte marked in mask; mask must not be 0.
[[nodiscard]] constexpr int first_match(std::uint64_t mask) {
  return std::countr_zero(mask) / 8;
}

// The first byte in [p, end) whose word mask is set, or end: eight bytes a
// step while eight are left, then one at a time. Never reads at or past end.
template <class WordMask, class ByteTest>
[[nodiscard]] const std::uint8_t* find_first(const std::uint8_t* p, const std::uint8_t* end,
                                             WordMask word_mask, ByteTest byte_test) {
  while (end - p >= 8) {
    const std::uint64_t mask = word_mask(load_word(p));
    if (mask != 0) return p + first_match(mask);
    p += 8;
  }
  while (p != end && !byte_test(*p)) ++p;
  return p;
}

}  // namespace vorlix::ansi
