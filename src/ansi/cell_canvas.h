// The cell-buffer renderer for the project's own tools: the same core as
// render_ansi_to_buffer (cell_sink.h), so the same art gives the same cells
// (see cell_renderer.h for what the renderer does), with what the tools
// need beyond the library's call:
//   - any height from 1 to kTallestCanvas rows (the width 1 to 255 as in the
//     library); rows are stored only as far down as the cursor goes, so a
//     tall canvas costs what the art uses;
//   - bytes fed in pieces as they come, a sequence cut between two pieces
//     read as one, and the picture readable between any two pieces: the
//     cells after a piece are those render_ansi_bytes gives for all the
//     bytes fed until then;
//   - how far down the art drew and how many rows scrolled off the top;
//   - the sequences that name no command shown to a watcher, which may note
//     modes such as ESC[?33h; they still change no cell.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ansi/cell_sink.h"

namespace vorlix::ansi {

// The tallest canvas: the last row a cursor position in art can name
// (positions are signed 16-bit numbers).
inline constexpr int kTallestCanvas = 32767;
inline constexpr int kWidestCanvas = 255;

class CellCanvas {
 public:
  // A screen of width x height cells, blanks in attribute 7, the cursor at
  // the top left. Sizes outside 1 to kWidestCanvas and 1 to kTallestCanvas
  // are taken as the nearest inside.
  CellCanvas(int width, int height);
  CellCanvas(const CellCanvas&) = delete;
  CellCanvas& operator=(const CellCanvas&) = delete;
  ~CellCanvas();

  // From now on, watcher is told of every sequence that names no command.
  void watch_sequences(SequenceWatcher watcher);

  // The next piece of the art.
  void feed(std::span<const std::uint8_t> bytes);

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  // The rows down to the last one on which the art stored a character or
  // erased the line (ESC[K), counted since its last erase display (ESC[J),
  // which starts the picture again; 0 when there is none. Once the screen
  // has scrolled, every row holds art and this is the height.
  [[nodiscard]] int drawn_rows() const;
  // How many times the screen scrolled up by one row, its top row lost.
  [[nodiscard]] std::uint64_t scrolled_rows() const;

  // The first count rows (at most the height) in the renderer's layout, 2
  // bytes a cell, row by row, into out, which must hold 2 * width * count
  // bytes (no more rows are written than it holds).
  void copy_rows(int count, std::span<std::uint8_t> out) const;
  [[nodiscard]] std::vector<std::uint8_t> rows(int count) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorlix::ansi
