// Helpers shared by the interpreter tests: bytes from text, a cell buffer
// rendered from text, and the characters of a picture row by row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/cell_renderer.h"
#include "console/console.h"

namespace vorlix::ansi::test_util {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A rendered picture: width x height cells, 2 bytes each.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> cells;

  [[nodiscard]] std::uint8_t ch(int col, int row) const {
    return cells[2 * static_cast<std::size_t>(row * width + col)];
  }
  [[nodiscard]] std::uint8_t attr(int col, int row) const {
    return cells[2 * static_cast<std::size_t>(row * width + col) + 1];
  }
  // The characters of every row, one string a row.
  [[nodiscard]] std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < height; ++r) {
      std::string line;
      for (int c = 0; c < width; ++c) line.push_back(static_cast<char>(ch(c, r)));
      out.push_back(line);
    }
    return out;
  }
};

inline Picture render(std::string_view input, int width, int height) {
  Picture p{width, height, std::vector<std::uint8_t>(2 * static_cast<std::size_t>(width * height))};
  render_ansi_bytes(bytes_of(input), p.cells, static_cast<std::uint8_t>(width),
                    static_cast<std::uint8_t>(height));
  return p;
}

// The same, the input handed over in pieces of piece bytes.
inline Picture render_in_pieces(std::string_view input, int width, int height, std::size_t piece) {
  Picture p{width, height, std::vector<std::uint8_t>(2 * static_cast<std::size_t>(width * height))};
  render_ansi_pieces(bytes_of(input), p.cells, static_cast<std::uint8_t>(width),
                     static_cast<std::uint8_t>(height), piece);
  return p;
}

// The characters of a console screen, one string a row.
inline std::vector<std::string> screen_rows(const console::Screen& s) {
  std::vector<std::string> out;
  for (int y = 1; y <= s.height; ++y) {
    std::string line;
    for (int x = 1; x <= s.width; ++x) line.push_back(static_cast<char>(s.at(x, y).ch));
    out.push_back(line);
  }
  return out;
}

// The rows of a console screen with trailing blanks cut, and trailing
// empty rows left out: what a test expects to see written.
inline std::vector<std::string> written_rows(const console::Screen& s) {
  std::vector<std::string> out = screen_rows(s);
  for (auto& line : out) line.erase(line.find_last_not_of(' ') + 1);
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace vorlix::ansi::test_util
