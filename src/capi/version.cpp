// The library's version, from the project's (the build gives it), which
// the header's version numbers must be.
#include <array>
#include <string_view>

#include "vorlix/vorlix.h"

namespace {

// "MAJOR.MINOR.PATCH" of the header's numbers, as the header spells it.
constexpr auto kHeaderNumbers = [] {
  std::array<char, 16> text{};
  std::size_t at = 0;
  for (unsigned number : {VORLIX_VERSION_MAJOR, VORLIX_VERSION_MINOR, VORLIX_VERSION_PATCH}) {
    if (at > 0) text[at++] = '.';
    char digits[4] = {};
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (n > 0) text[at++] = digits[--n];
  }
  return text;
}();

static_assert(std::string_view(VORLIX_VERSION_STRING) == VORLIX_VERSION,
              "include/vorlix/vorlix.h: VORLIX_VERSION_STRING is not the project's version");
static_assert(std::string_view(kHeaderNumbers.data()) == VORLIX_VERSION_STRING,
              "include/vorlix/vorlix.h: the version numbers do not spell VORLIX_VERSION_STRING");

}  // namespace

extern "C" const char* vorlix_version() {
  return VORLIX_VERSION;
}
