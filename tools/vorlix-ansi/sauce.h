// The SAUCE record that ANSI art files often carry at their end: 128 bytes
// beginning "SAUCE00", with an optional comment block ("COMNT" and 64 bytes
// a line, the count in the record) before it and usually the DOS end-of-file
// byte 26 before both. vorlix-ansi render draws the art without them and
// takes the art's width and iCE flag from the record.
//
// This is the tool's own reading: the library's interpreters read every
// byte of a file as art.
//
// What counts
// -----------
//
//   - The record is the last 128 bytes, and only when they begin "SAUCE00"
//     ("SAUCE" and the version "00"). Those bytes anywhere else are art.
//   - The comment block counts only when "COMNT" stands exactly where the
//     record's comment count puts it; otherwise only the record is cut.
//   - The bytes 26 right before the comment block (or the record) are cut:
//     the mark, and any more that a tool put there.
//   - The width (TInfo1) and the iCE flag (bit 0 of TFlags, "non-blink
//     mode") are read only for character art (data type 1) of the file
//     types ASCII, ANSi and ANSiMation (0, 1, 2), for which the record
//     defines them. A width of 0 gives none; a width above 255 is cut to
//     255, the widest buffer.
//   - The record's height is not used: it often disagrees with the art.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorlix::ansi_tool {

struct Sauce {
  bool present = false;
  std::size_t art_size = 0;  // the bytes before the mark, comments and record
  std::optional<int> width;  // 1 to 255, when the record gives one
  bool ice = false;          // the record asks for iCE colours
};

// Reads the end of a whole file. Without a record, art_size is the file's
// size and nothing else is set.
[[nodiscard]] Sauce read_sauce(std::span<const std::uint8_t> file);

}  // namespace vorlix::ansi_tool
