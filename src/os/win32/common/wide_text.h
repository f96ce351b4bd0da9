// Paths and texts between the program's bytes (UTF-8, as the
// configuration writes them) and the UTF-16 of the system's W calls.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::win32 {

// text as UTF-16; bytes that are no UTF-8 become U+FFFD.
[[nodiscard]] std::wstring widen(std::string_view text);
// text as UTF-8.
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace vorlix::win32
