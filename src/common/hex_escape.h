// Bytes made readable: every byte that a reader should not see as it is
// written as \xNN, so that a log line, a test's failure or a tool's message
// shows control bytes, bytes above 127 and the escape's own backslash
// unambiguously and never sends them to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace vorlix {

enum class HexDigits { lower, upper };

// Appends \xNN, the two hex digits of byte, to out.
void append_hex_escape(std::string& out, unsigned char byte, HexDigits digits = HexDigits::lower);

// text with \xNN (lower-case digits) for every byte that is not kept. Kept
// are the printable ASCII bytes from first_kept up to '~', but neither the
// backslash nor any byte of also_escaped.
[[nodiscard]] std::string hex_escaped(std::string_view text, char first_kept = ' ',
                                      std::string_view also_escaped = {});

}  // namespace vorlix
