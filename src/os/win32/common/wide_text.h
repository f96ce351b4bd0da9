// Paths and texts between the program's bytes and the UTF-16 of the
// system's W calls.
//
// A path is bytes, as the configuration or a door file writes it: read as
// UTF-8 when the bytes are valid UTF-8 (plain ASCII is), otherwise in the
// system's ANSI code page, as the system's own byte-taking calls would read
// them (a configuration saved by an editor that knows no UTF-8). Names that
// come back from the system (a folder's listing, the program's own path,
// the current folder) are given as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::win32 {

// text as UTF-16; bytes that are no UTF-8 become U+FFFD.
[[nodiscard]] std::wstring widen(std::string_view text);
// A path's bytes as UTF-16: UTF-8 when valid, the ANSI code page otherwise.
[[nodiscard]] std::wstring widen_path(std::string_view path);
// text as UTF-8.
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace vorlix::win32
