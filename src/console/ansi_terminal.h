// Shows the console model on a real terminal with ECMA-48 sequences and
// UTF-8 glyphs.
//
// Cursor and scrolling
// --------------------
//
// The terminal's own wrapping and scrolling are never relied on: the cursor
// is placed explicitly (CUP) whenever its position is not known for sure,
// which it is not after a glyph in the last column, and a scroll is a line
// feed on the bottom row of a scrolling region of exactly the console's
// rows. So the bottom-right cell and the PC's scroll-at-once rule come out
// exactly as in the model. Colours are the 16 PC colours as SGR 30-37,
// 90-97 and 40-47, blink as SGR 5.
//
// Blank cells
// -----------
//
// Blank cells (clear screen, clear to end of line, the row a scroll brings
// in) are written as spaces in their attribute, never left to the
// terminal's erase: whether an erase paints the current background (and
// keeps the foreground) differs between terminals and multiplexers, while a
// written space is the same cell everywhere.
//
// A terminal that takes nothing
// -----------------------------
//
// With Flow::never_wait (fd_writer.h) the terminal never holds the program:
// output it cannot take is kept up to a limit, then dropped, and once it
// takes output again the console repaints it whole from the model (every
// cell, the scrolling region, the cursor's shape and place, and the
// finished state after finish()). After finish(), flushes wait for the
// terminal, one second at most in all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/fd_writer.h"
#include "console/terminal.h"

namespace vorlix::console {

class AnsiTerminal final : public Terminal {
 public:
  AnsiTerminal(os::Handle fd, int width, int height, Flow flow = Flow::wait);

  void draw(int x, int y, Cell c) override;
  void scroll_up(std::uint8_t fill_attr) override;
  void clear(std::uint8_t attr) override;
  void clear_to_eol(int x, int y, std::uint8_t attr) override;
  void bell() override;
  void cursor_shape(CursorShape shape) override;
  void sync_cursor(int x, int y) override;
  void flush() override { out_.flush(); }
  void finish() override;
  bool wants_repaint() override { return out_.wants_picture(); }
  void repaint(const Screen& screen) override;
  [[nodiscard]] bool behind() const override { return !out_.idle() || out_.dropped(); }
  [[nodiscard]] bool failed() const override { return out_.failed(); }

  // Sends a query (a cursor position report, say) now, ahead of nothing
  // else: true when the terminal took all of it, so an answer may come.
  bool send_now(std::string_view query);

  // The SGR sequence that selects a PC text attribute.
  static std::string sgr_for(std::uint8_t attr);

 private:
  void move_to(int x, int y);
  void use_attribute(std::uint8_t attr);
  // Columns x..width of row y become spaces in attr.
  void blank_to_eol(int x, int y, std::uint8_t attr);
  void set_region();
  // The shell's state: its own colours, a visible cursor, the whole screen
  // to scroll.
  void give_back();

  FdWriter out_;
  int width_;
  int height_;
  int cur_x_ = 0;  // 0: the terminal's cursor position is not known
  int cur_y_ = 0;
  int sgr_ = -1;             // -1: the terminal's colours are not known
  int shown_ = -1;           // cursor visibility, -1 not known
  bool region_set_ = false;  // the scrolling region is the console's rows
  bool finished_ = false;
};

}  // namespace vorlix::console
