#include "presenter/numbers.h"

namespace vorlix::presenter {

namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::int16_t to_int16(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint16_t value = 0;  // unsigned arithmetic wraps modulo 65,536
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<std::uint16_t>(value * 10U + (*p - '0'));
  if (negative) value = static_cast<std::uint16_t>(0U - value);
  return static_cast<std::int16_t>(value);
}

}  // namespace vorlix::presenter
