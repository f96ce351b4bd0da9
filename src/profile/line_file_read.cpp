// read_file_line: the line after `skip` lines, read under the text rules of
// line_reader.h.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "profile/fd_io.h"
#include "profile/line_file.h"
#include "profile/line_reader.h"

namespace vorlix::profile {

std::uint8_t read_file_line(const char* path, std::uint8_t skip, char* line, std::int16_t size) {
  if (path == nullptr) return 1;
  const UniqueFd fd = open_fd(path, O_RDONLY);
  if (!fd) return 1;
  LineReader reader(fd.get());
  const bool writable = line != nullptr && size >= 1;
  std::string_view text;
  for (unsigned n = 0; n <= skip; ++n) {
    if (!reader.next(text)) {
      if (reader.failed()) return 1;
      if (writable) line[0] = '\0';
      return 2;
    }
  }
  if (writable) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    if (n > 0) std::memcpy(line, text.data(), n);
    line[n] = '\0';
  }
  return 0;
}

}  // namespace vorlix::profile
