// The CRC-32 of the stamp, folded or through its tables, against the CRC
// computed a bit at a time from its definition: the stamps written before
// stay valid only while every input gives the same CRC.
#include "integrity/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace vorlix::integrity {
namespace {

std::uint32_t crc_by_bits(std::span<const unsigned char> bytes) {
  std::uint32_t c = ~0U;
  for (const unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

constexpr CrcMethod kMethods[] = {CrcMethod::wide_folding, CrcMethod::folding, CrcMethod::tables};

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(Crc32, KnownValues) {
  const struct {
    std::string_view text;
    std::uint32_t crc;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(crc32(0, bytes_of(c.text)), c.crc);
    for (const CrcMethod method : kMethods) EXPECT_EQ(crc32_by(method, 0, bytes_of(c.text)), c.crc);
  }
}

// Every length up to a few folding blocks, at every alignment of a word,
// and a large buffer continued piece by piece at odd places, in every way
// this processor can take.
TEST(Crc32, EveryWayAgreesWithTheDefinition) {
  std::mt19937 random(29);
  std::vector<unsigned char> data(1 << 20);
  for (unsigned char& b : data) b = static_cast<unsigned char>(random());
  const std::uint32_t whole = crc_by_bits(data);
  EXPECT_EQ(crc32(0, data), whole);
  for (const CrcMethod method : kMethods) {
    if (!can_use(method)) {
      std::printf("CRC-32 way %d not on this processor\n", static_cast<int>(method));
      continue;
    }
    SCOPED_TRACE(static_cast<int>(method));
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::size_t n = 0; n <= 600; ++n) {
        const std::span<const unsigned char> bytes(data.data() + offset, n);
        ASSERT_EQ(crc32_by(method, 0, bytes), crc_by_bits(bytes))
            << "offset " << offset << ", length " << n;
      }
    }
    EXPECT_EQ(crc32_by(method, 0, data), whole);
    std::uint32_t pieces = 0;
    for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1) {
      const std::size_t n = std::min(step, data.size() - at);
      pieces = crc32_by(method, pieces, std::span<const unsigned char>(data.data() + at, n));
    }
    EXPECT_EQ(pieces, whole);
  }
}

}  // namespace
}  // namespace vorlix::integrity
