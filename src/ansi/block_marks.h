// Bit maps of 64 bytes of art at once: bit i of `controls` is set where
// byte i is a control byte (below 32: ESC and the bytes text handles apart
// among them), bit i of `letters` where byte i is a letter, a final byte of
// a sequence (as the sequence reader's kIsLetter says). The renderer walks
// a block by these maps: the end of a run of text and the end of the
// sequence after it are each a count of zero bits, where a search would
// load and test the bytes again for every run and every sequence.
//
// SSE2 marks sixteen bytes a step where it is there; elsewhere eight bytes
// a step in a 64-bit word (common/swar.h), the same maps.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ansi/sequence_reader.h"
#include "common/swar.h"

namespace vorlix::ansi {

inline constexpr int kBlockBytes = 64;

struct BlockMarks {
  std::uint64_t controls = 0;
  std::uint64_t letters = 0;
};

// The maps of the 64 bytes at p, eight bytes a step in a word.
[[nodiscard]] inline BlockMarks mark_block_in_words(const std::uint8_t* p) {
  BlockMarks marks;
  for (int i = 0; i < kBlockBytes; i += 8) {
    const std::uint64_t w = load_word(p + i);
    marks.controls |= std::uint64_t{marked_bits(bytes_below_exact(w, 0x20))} << i;
    marks.letters |= std::uint64_t{marked_bits(letter_bytes(w))} << i;
  }
  return marks;
}

// The maps of the 64 bytes at p.
[[nodiscard]] inline BlockMarks mark_block(const std::uint8_t* p) {
#if defined(__SSE2__)
  BlockMarks marks;
  for (int i = 0; i < kBlockBytes; i += 16) {
    __m128i v = _mm_setzero_si128();
    std::memcpy(&v, p + i, sizeof v);
    // Below 32 where the unsigned minimum with 31 is the byte itself.
    const auto controls = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v)));
    // Folded to lower case a letter is 'a' to 'z'; 31 more takes exactly
    // those to -128..-103 as signed bytes (bytes above 127 land at -65 or
    // higher).
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(31));
    const auto letters =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-102), shifted)));
    marks.controls |= std::uint64_t{controls} << i;
    marks.letters |= std::uint64_t{letters} << i;
  }
  return marks;
#else
  return mark_block_in_words(p);
#endif
}

}  // namespace vorlix::ansi
