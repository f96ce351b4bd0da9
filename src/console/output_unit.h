// The units of the operator's screen's output, which a writer never cuts:
// a terminal shown half an escape or half a glyph would draw garbage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vorlix::console {

// The end of the unit that starts at i: an ECMA-48 control sequence (CSI:
// ESC [, parameters and intermediates, one final byte), another escape
// sequence (ESC and one byte), a UTF-8 glyph (its lead byte tells the
// length), or a single byte. A unit cut off by the end of bytes ends there.
inline std::size_t unit_end(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  std::size_t end = i + 1;
  if (lead == 0x1B) {
    end = i + 2;
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      ++end;  // the final byte
    }
  } else if (lead >= 0xF0) {
    end = i + 4;
  } else if (lead >= 0xE0) {
    end = i + 3;
  } else if (lead >= 0xC0) {
    end = i + 2;
  }
  return std::min(end, bytes.size());
}

}  // namespace vorlix::console
