// CP437 text written in the source as UTF-8: Cp437Text{" ■ εRRσR"} holds the
// bytes 20 FE 20 EE 52 52 E5 52, converted at compile time. A character
// that code page 437 lacks does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/cp437.h"

namespace vorlix::base {

consteval std::uint8_t cp437_byte_of(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  for (std::size_t i = 0; i < kCp437CodePoints.size(); ++i) {
    if (kCp437CodePoints[i] == cp) return static_cast<std::uint8_t>(i);
  }
  throw "character not in code page 437";
}

template <std::size_t N>
struct Cp437Text {
  std::array<char, N> bytes{};
  std::size_t size = 0;

  // NOLINTNEXTLINE(google-explicit-constructor): made from literals only
  consteval Cp437Text(const char (&utf8)[N]) {
    std::size_t i = 0;
    while (i + 1 < N) {  // the literal's terminating zero is not text
      const auto lead = static_cast<unsigned char>(utf8[i]);
      char32_t cp = 0;
      std::size_t extra = 0;
      if (lead < 0x80) {
        cp = lead;
      } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
      } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
      } else {
        throw "unexpected UTF-8 lead byte";
      }
      for (std::size_t k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += extra + 1;
      bytes[size++] = static_cast<char>(cp437_byte_of(cp));
    }
  }

  [[nodiscard]] constexpr std::string_view view() const { return {bytes.data(), size}; }
};

}  // namespace vorlix::base
