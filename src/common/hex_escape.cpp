/*
 * Goes through the text once, copying kept bytes and passing the others to the append function,
 * which writes each as two nibbles.
 */
#include "common/hex_escape.h"

namespace vorlix {

void append_hex_escape(std::string& out, unsigned char byte, HexDigits digits) {
  const std::string_view hex = digits == HexDigits::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += "\\x";
  // Byte 0x1B picks hex[1] and then hex[11], giving \x1b in lower case.
  out += hex[byte >> 4];
  out += hex[byte & 0xF];
}

std::string hex_escaped(std::string_view text, char first_kept, std::string_view also_escaped) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, byte 0xE9 is 233, above '~', even where char is signed.
    const auto b = static_cast<unsigned char>(c);
    const bool kept = b >= static_cast<unsigned char>(first_kept) && b <= '~' && c != '\\' &&
                      also_escaped.find(c) == std::string_view::npos;
    if (kept) {
      out += c;
    } else {
      append_hex_escape(out, b);
    }
  }
  return out;
}

}  // namespace vorlix
