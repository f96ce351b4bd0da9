// The command line's options ("/?" and "/L"), found as case-insensitive
// prefixes of any argument after the program path.
#pragma once

#include <cstdint>

namespace vorlix::presenter {

// 1 when an argument from argv[1] on begins with `option` (ASCII letters
// compared without regard to case, every other byte exactly), else 0. At the
// first match the rest of that argument is copied into `rest` when it is
// given (the caller gives room for the longest argument).
std::uint8_t find_option(int argc, const char* const* argv, const char* option, char* rest);

}  // namespace vorlix::presenter
