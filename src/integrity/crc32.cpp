#include "integrity/crc32.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vorlix::integrity {

namespace {

// Slicing-by-16 tables: table 0 is the CRC of each byte, table k that of a
// byte followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr CrcTables make_tables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t s = 1; s < t.size(); ++s) {
    for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

constexpr CrcTables kTables = make_tables();

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The inverted state carried over bytes, 16 a step.
std::uint32_t by_tables(std::uint32_t state, const unsigned char* p, std::size_t n) {
  const auto& t = kTables;
  while (n >= 16) {
    const std::uint32_t a = state ^ le32(p);
    const std::uint32_t b = le32(p + 4);
    const std::uint32_t c = le32(p + 8);
    const std::uint32_t d = le32(p + 12);
    state = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
            t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  while (n-- > 0) state = t[0][(state ^ *p++) & 0xFF] ^ (state >> 8);
  return state;
}

#if defined(__x86_64__)

// Folding with carry-less multiplication: four 128-bit lanes are carried
// 512 bits ahead at each step (x^(512+32) and x^(512-32) mod P,
// bit-reflected and shifted by one), then folded into one lane (the same
// for 128 bits), that lane reduced to 64 bits and to 32 by Barrett's method
// (P and floor(x^64 / P)). n is a multiple of 16, at least 64; gives the
// inverted state after the bytes.
__attribute__((target("pclmul,sse2"))) __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A lane carried ahead by the distance of constants, added to the lane
// there.
__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The four lanes of the last 64 bytes folded, then the 16-byte blocks
// after them, and the reduction to 32 bits.
__attribute__((target("pclmul,sse2"))) std::uint32_t finish_folding(__m128i x1, __m128i x2,
                                                                    __m128i x3, __m128i x4,
                                                                    const unsigned char* p,
                                                                    std::size_t n) {
  const __m128i by_one = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i to_32 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  x1 = fold(x1, by_one, x2);
  x1 = fold(x1, by_one, x3);
  x1 = fold(x1, by_one, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, by_one, load(p));

  // 128 bits to 64, then to 32.
  const __m128i low_words = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by_one, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low_words), to_32, 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low_words), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low_words), barrett, 0x00);
  x1 = _mm_xor_si128(x1, q);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

__attribute__((target("pclmul,sse2"))) std::uint32_t by_folding(std::uint32_t state,
                                                                const unsigned char* p,
                                                                std::size_t n) {
  const __m128i by_four = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, by_four, load(p));
    x2 = fold(x2, by_four, load(p + 16));
    x3 = fold(x3, by_four, load(p + 32));
    x4 = fold(x4, by_four, load(p + 48));
  }
  return finish_folding(x1, x2, x3, x4, p, n);
}

// The same eight lanes at a time, two in each 256-bit register: VPCLMULQDQ
// multiplies both halves of a register in one instruction, which doubles
// what the multiplier takes a cycle. Each lane is carried 1024 bits ahead
// at a step; the eight are folded into four (512 bits on) and go on as
// above. n is a multiple of 16, at least 128.
__attribute__((target("avx2,vpclmulqdq,pclmul"))) __m256i load_wide(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) __m256i fold_wide(__m256i lanes,
                                                                    __m256i constants,
                                                                    __m256i next) {
  const __m256i low = _mm256_clmulepi64_epi128(lanes, constants, 0x00);
  const __m256i high = _mm256_clmulepi64_epi128(lanes, constants, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

__attribute__((target("avx2,vpclmulqdq,pclmul"))) std::uint32_t by_wide_folding(
    std::uint32_t state, const unsigned char* p, std::size_t n) {
  const __m256i by_eight =
      _mm256_set_epi64x(0x014a7fe880, 0x01e88ef372, 0x014a7fe880, 0x01e88ef372);
  const __m256i by_four = _mm256_set_epi64x(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4);
  __m256i a = _mm256_xor_si256(load_wide(p),
                               _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(state))));
  __m256i b = load_wide(p + 32);
  __m256i c = load_wide(p + 64);
  __m256i d = load_wide(p + 96);
  p += 128;
  n -= 128;
  for (; n >= 128; p += 128, n -= 128) {
    a = fold_wide(a, by_eight, load_wide(p));
    b = fold_wide(b, by_eight, load_wide(p + 32));
    c = fold_wide(c, by_eight, load_wide(p + 64));
    d = fold_wide(d, by_eight, load_wide(p + 96));
  }
  // The lanes of a and b carried 64 bytes on, onto those of c and d.
  c = fold_wide(a, by_four, c);
  d = fold_wide(b, by_four, d);
  return finish_folding(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1),
                        _mm256_castsi256_si128(d), _mm256_extracti128_si256(d, 1), p, n);
}

// What the processor offers, asked once: each CPUID is a trip to the
// hypervisor in a virtual machine (the compiler's own feature test asks for
// a dozen). The wide registers also need the system to keep them (XGETBV).
struct Features {
  bool folding = false;
  bool wide_folding = false;
};

Features features() {
  static const Features found = [] {
    Features f;
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
    f.folding = (ecx & bit_PCLMUL) != 0;
    if (!f.folding || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return f;
    unsigned int xcr0_low = 0;
    unsigned int xcr0_high = 0;
    asm("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6U) != 6U) return f;  // SSE and AVX state kept by the system
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return f;
    f.wide_folding = (ebx & bit_AVX2) != 0 && (ecx & bit_VPCLMULQDQ) != 0;
    return f;
  }();
  return found;
}

#endif

std::uint32_t by_method(CrcMethod method, std::uint32_t crc, std::span<const unsigned char> bytes) {
  (void)method;  // the tables alone where nothing else is built
  std::uint32_t state = ~crc;
  const unsigned char* p = bytes.data();
  std::size_t n = bytes.size();
#if defined(__x86_64__)
  if (method == CrcMethod::wide_folding && n >= 128) {
    const std::size_t folded = n & ~std::size_t{15};
    state = by_wide_folding(state, p, folded);
    p += folded;
    n -= folded;
  } else if (method != CrcMethod::tables && n >= 64) {
    const std::size_t folded = n & ~std::size_t{15};
    state = by_folding(state, p, folded);
    p += folded;
    n -= folded;
  }
#endif
  return ~by_tables(state, p, n);
}

}  // namespace

bool can_use(CrcMethod method) {
  switch (method) {
    case CrcMethod::tables:
      return true;
#if defined(__x86_64__)
    case CrcMethod::folding:
      return features().folding;
    case CrcMethod::wide_folding:
      return features().wide_folding;
#else
    case CrcMethod::folding:
    case CrcMethod::wide_folding:
      return false;
#endif
  }
  return false;
}

std::uint32_t crc32(std::uint32_t crc, std::span<const unsigned char> bytes) {
  // Below 64 bytes the tables are as quick as anything, and no processor
  // feature need be asked for.
  if (bytes.size() < 64) return by_method(CrcMethod::tables, crc, bytes);
  static const CrcMethod best = can_use(CrcMethod::wide_folding) ? CrcMethod::wide_folding
                                : can_use(CrcMethod::folding)    ? CrcMethod::folding
                                                                 : CrcMethod::tables;
  return by_method(best, crc, bytes);
}

std::uint32_t crc32_by(CrcMethod method, std::uint32_t crc, std::span<const unsigned char> bytes) {
  return by_method(can_use(method) ? method : CrcMethod::tables, crc, bytes);
}

}  // namespace vorlix::integrity
