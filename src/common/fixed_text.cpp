#include "common/fixed_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorlix {

FixedText& FixedText::add(std::string_view text) {
  const std::size_t n = std::min(text.size(), size_ - used_);
  std::memcpy(buffer_ + used_, text.data(), n);
  used_ += n;
  return *this;
}

FixedText& FixedText::add(char c) {
  return add(std::string_view(&c, 1));
}

FixedText& FixedText::add_number(long n, int min_digits, char pad) {
  std::array<char, 24> digits{};
  std::size_t k = digits.size();
  const bool negative = n < 0;
  unsigned long u = negative ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do {
    digits[--k] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0 && k > 1);
  while (static_cast<int>(digits.size() - k) < min_digits && k > 1) digits[--k] = pad;
  if (negative) add('-');
  return add(std::string_view(digits.data() + k, digits.size() - k));
}

}  // namespace vorlix
