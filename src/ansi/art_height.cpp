#include "ansi/art_height.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ansi/art_file.h"

namespace vorlix::ansi {

int used_rows(std::span<const std::uint8_t> cells, int width, int drawn_rows) {
  const auto row_bytes = 2 * static_cast<std::size_t>(width);
  for (int r = drawn_rows; r > 1; --r) {
    const auto row = cells.subspan(row_bytes * static_cast<std::size_t>(r - 1), row_bytes);
    for (std::size_t i = 0; i < row.size(); i += 2)
      if (row[i] != ' ' || row[i + 1] != 0x07) return r;
  }
  return 1;
}

std::uint8_t art_file_height(const char* path, int width, int& height) {
  ArtFile file(path);
  if (!file.is_open()) return kArtCannotOpen;
  CellCanvas canvas(width, kTallestCanvas);
  std::vector<std::uint8_t> chunk(kReadChunk);
  std::uint8_t result = kArtDone;
  for (;;) {
    const std::ptrdiff_t n = file.read(chunk);
    if (n < 0) result = kArtReadError;
    if (n <= 0) break;
    canvas.feed(std::span<const std::uint8_t>(chunk).first(static_cast<std::size_t>(n)));
  }
  const int drawn = std::max(1, canvas.drawn_rows());
  height = used_rows(canvas.rows(drawn), canvas.width(), drawn);
  return result;
}

}  // namespace vorlix::ansi
