// What the console draws on: the interface between the screen model and a
// real terminal (or a text stream, or nothing at all).
//
// The console works out every effect itself (wrapping, scrolling, clearing)
// and tells the terminal the result, one primitive at a time, so a terminal
// only has to show what the model already holds. Positions are 1-based.
// Every member has an empty default, so a terminal overrides what it needs.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlix::console {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend constexpr bool operator==(Cell, Cell) = default;
};

enum class CursorShape : std::uint8_t { hidden = 0, block = 1, underline = 2 };

struct Screen;  // console.h: the model's cells, cursor and shape

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  virtual ~Terminal() = default;

  // The cell at column x, row y now holds c.
  virtual void draw(int /*x*/, int /*y*/, Cell /*c*/) {}
  // Rows 2..height moved up one row; the bottom row is blank in fill_attr.
  virtual void scroll_up(std::uint8_t /*fill_attr*/) {}
  // Every cell is a blank in attr.
  virtual void clear(std::uint8_t /*attr*/) {}
  // Columns x..width of row y are blanks in attr.
  virtual void clear_to_eol(int /*x*/, int /*y*/, std::uint8_t /*attr*/) {}
  virtual void bell() {}
  virtual void cursor_shape(CursorShape /*shape*/) {}

  // The bytes handed to console print and to plain printing, before the
  // console works out their effect; a text stream shows these instead of
  // the primitives above.
  virtual void console_text(std::string_view /*bytes*/) {}
  virtual void plain_text(std::string_view /*bytes*/) {}

  // The hardware cursor belongs at column x, row y; then everything pending
  // must reach the terminal. Called before every pause and at the end.
  virtual void sync_cursor(int /*x*/, int /*y*/) {}
  virtual void flush() {}
  // The program is ending: leave the terminal in a usable state without
  // moving the cursor or changing a cell.
  virtual void finish() {}

  // True when the terminal lost track of what it shows (output it could not
  // take was dropped) and can take a whole picture now: the console then
  // calls repaint with the model, which draws every cell, the cursor's
  // shape and, after finish(), the usable state again.
  virtual bool wants_repaint() { return false; }
  virtual void repaint(const Screen& /*screen*/) {}
  // True while the terminal does not yet show all it was given: output it
  // has not taken, or dropped output it is to be repainted for.
  [[nodiscard]] virtual bool behind() const { return false; }
  // True once the output refused a write for good (a full disk, a closed
  // pipe, a terminal gone): what was written since is lost.
  [[nodiscard]] virtual bool failed() const { return false; }
};

}  // namespace vorlix::console
