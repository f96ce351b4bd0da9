// UTF-8 as the checker needs it: telling text typed in a UTF-8 editor from
// code page 437 bytes, and whether iconv can turn a character into code
// page 437.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/cp437.h"

namespace vorlix::check {

// Decodes UTF-8 a byte at a time, accepting only well-formed sequences
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
class Utf8Decoder {
 public:
  enum class Step : unsigned char {
    pending,    // a sequence goes on
    character,  // code_point() is complete (an ASCII byte is one too)
    invalid,    // the byte starts no character
    // The sequence in progress is broken by this byte, which may itself
    // start a character: feed it again.
    broken,
  };

  constexpr Step feed(unsigned char byte) {
    if (needed_ > 0) {
      if (byte < lower_ || byte > upper_) {
        needed_ = 0;
        return Step::broken;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
      lower_ = 0x80;
      upper_ = 0xBF;
      return --needed_ == 0 ? Step::character : Step::pending;
    }
    if (byte < 0x80) {
      code_point_ = byte;
      return Step::character;
    }
    // The bounds of the second byte exclude the overlong forms (E0, F0),
    // the surrogates (ED) and what lies above U+10FFFF (F4).
    if (byte >= 0xC2 && byte <= 0xDF) {
      start(byte & 0x1Fu, 1, 0x80, 0xBF);
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      start(byte & 0x0Fu, 2, byte == 0xE0 ? 0xA0 : 0x80, byte == 0xED ? 0x9F : 0xBF);
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      start(byte & 0x07u, 3, byte == 0xF0 ? 0x90 : 0x80, byte == 0xF4 ? 0x8F : 0xBF);
    } else {
      return Step::invalid;
    }
    return Step::pending;
  }

  [[nodiscard]] constexpr char32_t code_point() const { return code_point_; }
  // A sequence was begun and not finished.
  [[nodiscard]] constexpr bool in_sequence() const { return needed_ > 0; }

 private:
  constexpr void start(char32_t bits, int needed, unsigned char lower, unsigned char upper) {
    code_point_ = bits;
    needed_ = needed;
    lower_ = lower;
    upper_ = upper;
  }

  char32_t code_point_ = 0;
  int needed_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

// True when text is UTF-8 as a whole and holds at least one character
// beyond ASCII; cut: text is the start of something longer, so a sequence
// may stop at its end. Code page 437 art rarely passes: its bytes above 127
// seldom form well-formed sequences throughout.
constexpr bool is_utf8_text(std::string_view text, bool cut, char32_t& first_beyond_ascii) {
  Utf8Decoder decoder;
  bool beyond = false;
  for (const char c : text) {
    const auto step = decoder.feed(static_cast<unsigned char>(c));
    if (step == Utf8Decoder::Step::invalid || step == Utf8Decoder::Step::broken) return false;
    if (step == Utf8Decoder::Step::character && decoder.code_point() >= 0x80 && !beyond) {
      beyond = true;
      first_beyond_ascii = decoder.code_point();
    }
  }
  return beyond && (cut || !decoder.in_sequence());
}

// True when iconv turns the character into code page 437: ASCII, and the
// 128 glyphs of the bytes 0x80 to 0xFF (the glyphs of the bytes below 0x20
// are no code page 437 characters to it).
constexpr bool has_cp437_form(char32_t code_point) {
  if (code_point < 0x80) return true;
  for (std::size_t byte = 0x80; byte < base::kCp437CodePoints.size(); ++byte) {
    if (base::kCp437CodePoints[byte] == code_point) return true;
  }
  return false;
}

}  // namespace vorlix::check
