// The local text console: a model of a PC text screen (cells of character
// and attribute, a cursor, the current attribute, the cursor shape) and the
// operations the rest of the program uses on it. Every operation changes the
// model and tells the attached Terminal at once, so a real terminal always
// shows the same cells as the model; a glyph printed over the same glyph in
// the same attribute changes nothing, and the terminal is not told of it.
//
// Columns and rows count from 1 at the top-left corner. The screen is
// 1..255 cells each way; its size is fixed when the console is made.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "console/attribute.h"
#include "console/terminal.h"

namespace vorlix::console {

struct Size {
  int width = 80;
  int height = 25;
};

// What the console reports about its window (the whole screen).
struct WindowInfo {
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;
  std::uint8_t attribute = kNormalAttribute;         // current
  std::uint8_t normal_attribute = kNormalAttribute;  // at start-up
  std::uint8_t mode = 3;                             // colour text mode
  std::uint8_t height = 25, width = 80;
  std::uint8_t cur_x = 1, cur_y = 1;
};

// The model's state, comparable as a whole in tests.
struct Screen {
  int width = 80;
  int height = 25;
  std::vector<Cell> cells;  // row-major, width * height
  int x = 1;
  int y = 1;
  std::uint8_t attr = kNormalAttribute;
  CursorShape shape = CursorShape::underline;

  [[nodiscard]] Cell at(int col, int row) const {
    const int index = (row - 1) * width + (col - 1);
    return cells[static_cast<std::size_t>(index)];
  }
  friend bool operator==(const Screen&, const Screen&) = default;
};

class Console {
 public:
  // size is clamped to 1..255 each way; the cursor starts at `cursor` when it
  // lies on the screen, else at 1,1. Every cell starts blank in attribute 7.
  Console(Size size, Terminal& terminal, base::Clock& clock, int cursor_x = 1, int cursor_y = 1);

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() = default;

  // attribute = (attribute AND 0x70) OR (c AND 0x8F)
  void set_foreground(std::uint8_t c);
  // attribute = (attribute AND 0x8F) OR ((c AND 7) * 16)
  void set_background(std::uint8_t c);
  void set_attribute(std::uint8_t a);
  // Every cell a blank in the current attribute; cursor to 1,1.
  void clear_screen();
  // From the cursor to the right edge, blanks in the current attribute.
  void clear_to_eol();
  // x and y count modulo 256; a position off the screen is ignored.
  void go_to(std::uint8_t x, std::uint8_t y);
  [[nodiscard]] int where_x() const { return screen_.x; }
  [[nodiscard]] int where_y() const { return screen_.y; }
  [[nodiscard]] WindowInfo window_info() const;
  // 0 hidden, 1 full block, 2 normal underline; other values are ignored.
  void set_cursor_shape(std::uint8_t n);

  // Console print: bytes drawn at the cursor in the current attribute.
  // 7 sounds the bell; 8 moves left unless in column 1 and erases nothing;
  // 10 moves down in the same column; 13 returns to column 1; every other
  // byte is a glyph. Past the right edge the cursor goes to column 1 of the
  // next row; below the last row the screen scrolls up, the new row blank in
  // the current attribute.
  void print(std::string_view bytes);

  // Plain printing, as to the standard output stream: a line feed is a
  // carriage return and line feed, and the text is never in the console's
  // colours: it stands light gray on black, and a scroll it causes leaves a
  // light-gray-on-black row.
  void plain(std::string_view bytes);

  // Brings the terminal up to date, then waits ms milliseconds. While the
  // terminal is behind (held by XOFF, then let go), the wait is cut into
  // pieces of kCatchUpMs that add up to ms, the terminal brought up to date
  // (and repainted once it takes output again) after each: a long pause
  // does not leave the operator's screen behind to its end.
  void pause(std::uint16_t ms);
  // The same, watching the caller's line: false when the caller went before
  // the time was up (base::Clock::watched_pause_ms).
  bool pause(std::uint16_t ms, base::PauseWatch& watch);
  static constexpr std::uint16_t kCatchUpMs = 100;
  // Brings the terminal up to date (cursor included); a terminal that lost
  // track of what it shows is repainted from the model.
  void flush();
  // Flushes and leaves the terminal usable; the screen keeps its cells.
  void finish();
  // The terminal refused output for good (Terminal::failed): what it
  // shows is not all that was written.
  [[nodiscard]] bool output_failed() const { return terminal_->failed(); }

  // From now on the console draws on t (the model is kept as it is, and t
  // taken to show it, or to show nothing at all); what the old terminal
  // still holds is flushed first, and nothing more is written to it.
  void attach(Terminal& t);

  [[nodiscard]] const Screen& screen() const { return screen_; }
  [[nodiscard]] std::uint8_t attribute() const { return screen_.attr; }
  [[nodiscard]] CursorShape cursor_shape() const { return screen_.shape; }
  [[nodiscard]] int width() const { return screen_.width; }
  [[nodiscard]] int height() const { return screen_.height; }

 private:
  Cell& cell(int x, int y) {
    const int index = (y - 1) * screen_.width + (x - 1);
    return screen_.cells[static_cast<std::size_t>(index)];
  }
  // Both pauses: watched when watch is given.
  bool wait(std::uint16_t ms, base::PauseWatch* watch);
  void put_glyph(std::uint8_t ch, std::uint8_t attr);
  void line_feed(std::uint8_t fill_attr);
  void scroll_up(std::uint8_t fill_attr);
  void print_byte(std::uint8_t b, std::uint8_t attr);
  // A terminal that lost track of what it shows gets the model's picture.
  void repaint_if_lost();

  Screen screen_;
  Terminal* terminal_;
  base::Clock& clock_;
};

}  // namespace vorlix::console
