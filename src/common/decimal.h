// Decimal integers in text, read as the standard library's text-to-integer
// conversion reads them: white space (bytes 9 to 13 and the blank)
// skipped, one optional "+" or "-", then decimal digits up to the first
// other byte; no digits give 0. The value is the number modulo 65536 taken
// as a signed 16-bit number, so "65537" is 1 and "40000" is -25536.
//
// The configuration's numbers, the door information file's graphics mode
// and the parameters of ANSI control sequences are all read this way.
#pragma once

#include <cstdint>
#include <string>

namespace vorlix {

// Reads one number from the bytes [p, end) and leaves p after the last byte
// it took. The bytes are not a C string: a NUL is an ordinary non-digit.
[[nodiscard]] constexpr std::int16_t read_int16(const char*& p, const char* end) {
  while (p != end && (*p == ' ' || (*p >= 9 && *p <= 13))) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Unsigned 16-bit arithmetic wraps exactly as "modulo 65536" asks, for any
  // number of digits.
  std::uint16_t value = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p)
    value = static_cast<std::uint16_t>(value * 10U + static_cast<unsigned>(*p - '0'));
  if (negative) value = static_cast<std::uint16_t>(0U - value);
  return static_cast<std::int16_t>(value);
}

// The number at the start of a NUL-terminated text.
[[nodiscard]] constexpr std::int16_t to_int16(const char* text) {
  const char* p = text;
  return read_int16(p, p + std::char_traits<char>::length(text));
}

}  // namespace vorlix
