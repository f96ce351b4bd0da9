#include "console/ansi_terminal.h"

#include <array>
#include <charconv>

#include "console/attribute.h"
#include "console/cp437.h"

namespace vorlix::console {

namespace {

// PC colour numbers put blue in bit 0 and red in bit 2; ECMA-48 the other
// way round.
constexpr int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void append_number(std::string& s, int n) {
  std::array<char, 12> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  (void)ec;
  s.append(digits.data(), end);
}

}  // namespace

std::string AnsiTerminal::sgr_for(std::uint8_t attr) {
  std::string s = "\x1b[0;";
  const int fg = foreground_of(attr);
  append_number(s, (fg & 8 ? 90 : 30) + ansi_colour(fg & 7));
  s += ';';
  append_number(s, 40 + ansi_colour(background_of(attr)));
  if (blinks(attr)) s += ";5";
  s += 'm';
  return s;
}

void AnsiTerminal::move_to(int x, int y) {
  if (x == cur_x_ && y == cur_y_) return;
  std::string s = "\x1b[";
  append_number(s, y);
  s += ';';
  append_number(s, x);
  s += 'H';
  out_.append(s);
  cur_x_ = x;
  cur_y_ = y;
}

void AnsiTerminal::use_attribute(std::uint8_t attr) {
  if (sgr_ == attr) return;
  out_.append(sgr_for(attr));
  sgr_ = attr;
}

void AnsiTerminal::draw(int x, int y, Cell c) {
  move_to(x, y);
  use_attribute(c.attr);
  out_.append(cp437_glyph(c.ch));
  // After the last column the terminal's cursor waits to wrap, and
  // terminals differ in what they do next: place it explicitly next time.
  if (x < width_) {
    cur_x_ = x + 1;
  } else {
    cur_x_ = 0;
    cur_y_ = 0;
  }
}

void AnsiTerminal::scroll_up(std::uint8_t fill_attr) {
  move_to(1, height_);
  out_.append('\n');
  use_attribute(fill_attr);
  out_.append("\x1b[2K");
  cur_x_ = 1;
  cur_y_ = height_;
}

void AnsiTerminal::clear(std::uint8_t attr) {
  use_attribute(attr);
  out_.append("\x1b[H\x1b[2J");
  cur_x_ = 1;
  cur_y_ = 1;
}

void AnsiTerminal::clear_to_eol(int x, int y, std::uint8_t attr) {
  move_to(x, y);
  use_attribute(attr);
  out_.append("\x1b[K");
}

void AnsiTerminal::bell() { out_.append('\a'); }

void AnsiTerminal::cursor_shape(CursorShape shape) {
  const int shown = shape == CursorShape::hidden ? 0 : 1;
  if (shown == shown_) return;
  out_.append(shown ? "\x1b[?25h" : "\x1b[?25l");
  shown_ = shown;
}

void AnsiTerminal::sync_cursor(int x, int y) { move_to(x, y); }

void AnsiTerminal::finish() {
  // The shell goes on in the terminal's own colours; the cells keep theirs.
  out_.append("\x1b[0m");
  sgr_ = -1;
}

}  // namespace vorlix::console
