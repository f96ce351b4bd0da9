#include "ansi/colour_table.h"

namespace vorlix::ansi {

// One pass over the text, each field read as parameter_value reads a number
// (parameters.h) and the rest of the field up to its ";" skipped. This is
// the commonest sequence in art, hence the single loop.
std::uint8_t apply_colours(std::uint8_t attr, std::string_view parameters) {
  const char* p = parameters.data();
  const char* const end = p + parameters.size();
  for (;;) {
    while (p != end && (*p == ' ' || (*p >= 9 && *p <= 13))) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::uint16_t value = 0;  // modulo 65536, as parameter_value
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
      value = static_cast<std::uint16_t>(value * 10U + static_cast<unsigned>(*p - '0'));
    if (negative) value = static_cast<std::uint16_t>(0U - value);
    attr = apply_colour(attr, static_cast<std::int16_t>(value));
    while (p != end && *p != ';') ++p;
    if (p == end) return attr;
    ++p;  // a ";" always has a field after it, empty at the end of the text
  }
}

}  // namespace vorlix::ansi
