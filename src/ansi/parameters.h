// Numbers in the parameter text of a control sequence, read by read_int16
// (common/decimal.h): the number modulo 65536 as a signed 16-bit number.
// Reading stops at the first byte that is not a digit, ";" included, so the
// value of "5;10" is 5. The text is bytes, not a C string: a NUL byte in it
// is an ordinary non-digit.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/decimal.h"

namespace vorlix::ansi {

// The value of the whole text.
[[nodiscard]] constexpr std::int16_t parameter_value(std::string_view text) {
  const char* p = text.data();
  return read_int16(p, p + text.size());
}

// Splits text into fields at each ";": gives the value of the first field
// and removes it, with its ";", from text. more tells whether a ";" followed,
// so a text of n ";" has n + 1 fields and an empty text one empty field.
[[nodiscard]] constexpr std::int16_t take_field(std::string_view& text, bool& more) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const std::int16_t value = read_int16(p, end);
  while (p != end && *p != ';') ++p;  // the rest of the field does not count
  more = p != end;
  text = std::string_view(more ? p + 1 : p, static_cast<std::size_t>(end - (more ? p + 1 : p)));
  return value;
}

// The count of a cursor movement (CUU, CUD, CUF, CUB): the value of the
// whole text, and 1 when the text is empty. It may be 0 or negative.
[[nodiscard]] constexpr std::int16_t movement_count(std::string_view text) {
  return text.empty() ? std::int16_t{1} : parameter_value(text);
}

// What a cursor position sequence (CUP, "H") names, counted from 1 as in the
// file: empty text is row 1, column 1; text with a ";" gives the row before
// it and the column after it (up to a further ";"); text without a ";" gives
// the row and keeps the column. Values may lie anywhere in the 16-bit range.
struct PositionParameters {
  int row = 1;
  int column = 1;
  bool keep_column = false;
};

[[nodiscard]] constexpr PositionParameters position_parameters(std::string_view text) {
  PositionParameters p;
  if (text.empty()) return p;
  bool more = false;
  p.row = take_field(text, more);
  if (more)
    p.column = parameter_value(text);
  else
    p.keep_column = true;
  return p;
}

}  // namespace vorlix::ansi
