// The new text of a profile or a line file after one change, from the old
// text (any LineReader) into any TextSink. Every line the rewrite puts out
// is the old line's text as the reader gives it (carriage returns dropped,
// nothing after a Ctrl-Z, long lines and zero bytes whole), ended by CR LF
// unless said otherwise below; the rest is the one change.
//
// A reader in pieces gives the same new text as one of whole lines: lines
// are matched by their first bytes (it must hold lookup_capacity(section,
// key, 0) of profile_scan.h), and the lines carried over are copied
// through piece by piece.
#pragma once

#include <cstdint>
#include <string_view>

#include "profile/line_reader.h"
#include "profile/text_sink.h"

namespace vorlix::profile {

enum class RewriteStatus {
  kDone,
  kReadFailed,   // a read error ended the old text early
  kWriteFailed,  // the sink refused bytes
};

// Sets key to value in the first occurrence of section. The first key line
// of key in it is replaced by "key=value" (the key as given here); without
// one, that line is put in front of the first line beginning with '[' after
// the body, or at the end when the body runs to the end. Without the
// section, "[section]" and the key line are appended (no blank line before).
RewriteStatus rewrite_with_key(LineReader& old_text, TextSink& out, std::string_view section,
                               std::string_view key, std::string_view value);

// Drops the first key line of key in the first occurrence of section (its
// body ends at the first line beginning with '['). Every other line stays.
RewriteStatus rewrite_without_key(LineReader& old_text, TextSink& out, std::string_view section,
                                  std::string_view key);

// Puts text (with CR LF) in place of line number line_number (0-based; only
// 0 to 11 are replaced, a larger number changes nothing). Every other line
// stays, those after the twelfth included, and a last line without a line
// feed keeps having none. When the text holds fewer lines than
// line_number + 1, empty lines fill the gap up to the new line; nothing is
// added after it.
RewriteStatus rewrite_with_line(LineReader& old_text, TextSink& out, std::uint8_t line_number,
                                std::string_view text);

// The number of lines that rewrite_with_line() addresses: 0 to 11.
inline constexpr unsigned kReplaceableLines = 12;

}  // namespace vorlix::profile
