#include "picture_output.h"

#include "base/cp437.h"
#include "console/ansi_terminal.h"

namespace vorlix::ansi_tool {

namespace {

std::span<const std::uint8_t> row_of(std::span<const std::uint8_t> cells, int width, int row) {
  const auto row_bytes = 2 * static_cast<std::size_t>(width);
  return cells.subspan(row_bytes * static_cast<std::size_t>(row), row_bytes);
}

}  // namespace

std::string coloured_picture(std::span<const std::uint8_t> cells, int width, int height) {
  std::string out;
  for (int r = 0; r < height; ++r) {
    const auto row = row_of(cells, width, r);
    int current = -1;
    for (std::size_t i = 0; i < row.size(); i += 2) {
      if (row[i + 1] != current) {
        current = row[i + 1];
        out += console::AnsiTerminal::sgr_for(row[i + 1]);
      }
      out += base::cp437_glyph(row[i]);
    }
    // The reset comes before the line break, so the new line the terminal
    // may scroll in keeps its own colours.
    out += "\x1b[0m\r\n";
  }
  return out;
}

std::string text_picture(std::span<const std::uint8_t> cells, int width, int height) {
  std::string out;
  for (int r = 0; r < height; ++r) {
    const auto row = row_of(cells, width, r);
    std::size_t used = row.size();  // cut the blanks (32, and 0 drawn as one) at the end
    while (used >= 2 && (row[used - 2] == ' ' || row[used - 2] == 0)) used -= 2;
    for (std::size_t i = 0; i < used; i += 2) out += base::cp437_glyph(row[i]);
    out += '\n';
  }
  return out;
}

}  // namespace vorlix::ansi_tool
