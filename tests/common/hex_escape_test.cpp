// Bytes made readable: what stays and what becomes \xNN, for each choice.
#include "common/hex_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlix {
namespace {

TEST(HexEscape, KeepsPrintableAsciiAndEscapesTheRest) {
  struct Case {
    const char* name;
    std::string text;
    // The lowest byte kept as it is: with '!' (0x21) the blank (0x20) falls below it and becomes
    // \x20.
    char first_kept;
    std::string also;
    std::string expected;
  };
  // The backslash is escaped as well, so a text that spells out \x00 cannot be confused with an
  // escaped zero byte.
  const Case cases[] = {
      {"plain words", "COM1 /dev/ttyS0", ' ', "", "COM1 /dev/ttyS0"},
      {"controls, DEL and high bytes", std::string("a\x1b[0m\r\n\x7f\x80\xff", 10), ' ', "",
       "a\\x1b[0m\\x0d\\x0a\\x7f\\x80\\xff"},
      {"a NUL", std::string("a\0b", 3), ' ', "", "a\\x00b"},
      {"the backslash itself", "C:\\DOOR", ' ', "", "C:\\x5cDOOR"},
      {"blanks escaped too", "a b", '!', "", "a\\x20b"},
      {"quotes on request", "say \"hi\"", ' ', "\"", "say \\x22hi\\x22"},
      {"nothing", "", ' ', "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hex_escaped(c.text, c.first_kept, c.also), c.expected) << c.name;
}

// The escapes go after what out already holds, here the x; 0x05 keeps its leading zero, so it
// still takes two digits.
TEST(HexEscape, OneByteInEitherCase) {
  std::string out = "x";
  append_hex_escape(out, 0xAB);
  append_hex_escape(out, 0xAB, HexDigits::upper);
  append_hex_escape(out, 0x05, HexDigits::upper);
  EXPECT_EQ(out, "x\\xab\\xAB\\x05");
}

}  // namespace
}  // namespace vorlix
