// read_file_line: the line after `skip` lines, read under the text rules of
// line_reader.h, in pieces through a block of bounded size.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "profile/fd_io.h"
#include "profile/line_file.h"
#include "profile/line_reader.h"

namespace vorlix::profile {

namespace {

// The block on the stack; the lines skipped are passed over whatever their
// length, and only a buffer larger than this makes the read take a block of
// the buffer's size, so that the wanted line's first size - 1 bytes arrive
// in one piece.
constexpr std::size_t kLineBlock = 16 * 1024;

}  // namespace

LineReadResult read_file_line(const char* path, unsigned skip, char* line, std::int16_t size) {
  if (path == nullptr) return LineReadResult::kCannotRead;
  const UniqueFd fd = open_regular_for_reading(path);
  if (!fd) return LineReadResult::kCannotRead;
  const bool writable = line != nullptr && size >= 1;
  const ReadBlock<kLineBlock> block(writable ? static_cast<std::size_t>(size) - 1 : 0);
  LineReader reader(fd.get(), block.storage(), LongLines::kInPieces);
  std::string_view text;
  for (unsigned n = 0;; ++n) {
    if (!reader.next(text)) {
      if (reader.failed()) return LineReadResult::kCannotRead;
      if (writable) line[0] = '\0';
      return LineReadResult::kNoSuchLine;
    }
    if (n == skip) break;
  }
  if (writable) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    if (n > 0) std::memcpy(line, text.data(), n);
    line[n] = '\0';
  }
  return LineReadResult::kRead;
}

}  // namespace vorlix::profile
