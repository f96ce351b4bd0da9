// Numbers in configuration values and door information lines.
#pragma once

#include <cstdint>

namespace vorlix::presenter {

// The decimal integer at the start of text: leading white space skipped,
// one optional sign, digits up to the first other character; no digits give
// 0. The value wraps modulo 65,536 into a signed 16-bit integer.
std::int16_t to_int16(const char* text);

}  // namespace vorlix::presenter
