// The names of numbered sections and keys (STRING_3, FGCOLOR_12), formed
// from their patterns and prefixes of config_layout.h without the printf
// machinery: the
// colour step forms two of them each time, and a call of snprintf costs as
// much as the rest of the step's work on the names together.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vorlix::rules {

// A pattern's text up to its "%d" (all of it when it has none: a name's
// prefix, as the key table holds FGCOLOR_), then number in decimal as
// printf's %d writes it (a '-' before a negative number, no leading zeros).
// Nothing stands after a "%d"; a longer name than kMostBytes - 1 is cut
// there, as snprintf cuts it.
class NumberedName {
 public:
  static constexpr std::size_t kMostBytes = 32;

  constexpr NumberedName(std::string_view pattern, int number) {
    const std::string_view prefix = pattern.substr(0, pattern.find("%d"));
    std::array<char, 12> digits{};  // "-2147483648" and no more
    std::size_t count = 0;
    // Negative numbers are taken apart as negative, so that the least int
    // needs no value it has no room for.
    for (int n = number; count == 0 || n != 0; n /= 10)
      digits[count++] = static_cast<char>('0' + (n < 0 ? -(n % 10) : n % 10));
    if (number < 0) digits[count++] = '-';
    for (const char c : prefix) put(c);
    while (count > 0) put(digits[--count]);
    text_[size_] = '\0';
  }

  [[nodiscard]] constexpr const char* c_str() const { return text_.data(); }
  [[nodiscard]] constexpr std::string_view view() const { return {text_.data(), size_}; }

 private:
  constexpr void put(char c) {
    if (size_ + 1 < kMostBytes) text_[size_++] = c;
  }

  std::array<char, kMostBytes> text_{};
  std::size_t size_ = 0;
};

}  // namespace vorlix::rules
