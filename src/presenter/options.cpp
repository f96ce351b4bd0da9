#include "presenter/options.h"

#include <cstring>

namespace vorlix::presenter {

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::uint8_t find_option(int argc, const char* const* argv, const char* option, char* rest) {
  const std::size_t n = std::strlen(option);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    std::size_t k = 0;
    while (k < n && arg[k] != '\0' && fold(arg[k]) == fold(option[k])) ++k;
    if (k < n) continue;  // shorter than the option, or different
    if (rest != nullptr) std::strcpy(rest, arg + n);
    return 1;
  }
  return 0;
}

}  // namespace vorlix::presenter
