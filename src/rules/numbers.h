// Numbers in configuration values and door information lines.
#pragma once

#include <cstdint>

#include "common/decimal.h"

namespace vorlix::rules {

// The decimal integer at the start of text: leading white space skipped,
// one optional sign, digits up to the first other character; no digits give
// 0. The value wraps modulo 65,536 into a signed 16-bit integer.
using vorlix::to_int16;

// A pause in milliseconds: the number of text (to_int16) taken as an
// unsigned 16-bit count, so that -1 waits 65,535 ms.
inline std::uint16_t to_pause_ms(const char* text) {
  return static_cast<std::uint16_t>(to_int16(text));
}

}  // namespace vorlix::rules
