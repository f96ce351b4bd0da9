// Text attributes of the PC text screen: one byte per cell.
//
//   bits 0-3  foreground colour 0-15 (bit 3 is the intensity bit)
//   bits 4-6  background colour 0-7
//   bit  7    blink
#pragma once

#include <cstdint>

namespace vorlix::console {

enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// Light gray on black: the attribute of a blank screen and of plain printing.
inline constexpr std::uint8_t kNormalAttribute = 0x07;
inline constexpr std::uint8_t kBlinkBit = 0x80;

[[nodiscard]] constexpr std::uint8_t foreground_of(std::uint8_t attr) {
  return attr & 0x0F;
}
[[nodiscard]] constexpr std::uint8_t background_of(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
[[nodiscard]] constexpr bool blinks(std::uint8_t attr) {
  return (attr & kBlinkBit) != 0;
}

[[nodiscard]] constexpr std::uint8_t make_attribute(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4));
}

// The console's "set foreground": colour 0-15 plus 128 for blink; the old
// blink bit is dropped, the background stays.
[[nodiscard]] constexpr std::uint8_t with_foreground(std::uint8_t attr, std::uint8_t c) {
  return static_cast<std::uint8_t>((attr & 0x70) | (c & 0x8F));
}

// The console's "set background": the three background bits become c.
[[nodiscard]] constexpr std::uint8_t with_background(std::uint8_t attr, std::uint8_t c) {
  return static_cast<std::uint8_t>((attr & 0x8F) | ((c & 0x07) << 4));
}

}  // namespace vorlix::console
