#include "console/ansi_terminal.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/cp437.h"
#include "console/attribute.h"
#include "console/console.h"

namespace vorlix::console {

namespace {

// What a repaint writes for one cell at the most: a colour change
// ("ESC[0;97;47;5m") and a glyph of three bytes.
constexpr std::size_t kPictureBytesPerCell = 16;

// PC colour numbers put blue in bit 0 and red in bit 2; ECMA-48 the other
// way round.
constexpr int ansi_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void append_number(std::string& s, int n) {
  std::array<char, 12> digits{};
  auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  (void)ec;
  s.append(digits.data(), end);
}

}  // namespace

AnsiTerminal::AnsiTerminal(os::Handle fd, int width, int height, Flow flow)
    // Room for two whole pictures at the least, so that a slow terminal
    // catches up with a repaint and the steps after it.
    : out_(fd, flow,
           std::max(FdWriter::kDefaultBacklog,
                    2 * kPictureBytesPerCell * static_cast<std::size_t>(width * height))),
      width_(width),
      height_(height) {}

std::string AnsiTerminal::sgr_for(std::uint8_t attr) {
  std::string s = "\x1b[0;";
  const int fg = foreground_of(attr);
  append_number(s, ((fg & 8) != 0 ? 90 : 30) + ansi_colour(fg & 7));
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
  out_.append(base::cp437_glyph(c.ch));
  // After the last column the terminal's cursor waits to wrap, and
  // terminals differ in what they do next: place it explicitly next time.
  if (x < width_) {
    cur_x_ = x + 1;
  } else {
    cur_x_ = 0;
    cur_y_ = 0;
  }
}

void AnsiTerminal::blank_to_eol(int x, int y, std::uint8_t attr) {
  move_to(x, y);
  use_attribute(attr);
  out_.append(std::string(static_cast<std::size_t>(width_ - x + 1), ' '));
  // The last space leaves the cursor waiting to wrap.
  cur_x_ = 0;
  cur_y_ = 0;
}

void AnsiTerminal::set_region() {
  // Scroll exactly the console's rows, whatever region an earlier program
  // left behind. DECSTBM homes the cursor.
  std::string s = "\x1b[1;";
  append_number(s, height_);
  s += 'r';
  out_.append(s);
  region_set_ = true;
  cur_x_ = 1;
  cur_y_ = 1;
}

void AnsiTerminal::scroll_up(std::uint8_t fill_attr) {
  if (!region_set_) set_region();
  move_to(1, height_);
  out_.append('\n');
  blank_to_eol(1, height_, fill_attr);
}

void AnsiTerminal::clear(std::uint8_t attr) {
  for (int y = 1; y <= height_; ++y) blank_to_eol(1, y, attr);
}

void AnsiTerminal::clear_to_eol(int x, int y, std::uint8_t attr) {
  blank_to_eol(x, y, attr);
}

void AnsiTerminal::bell() {
  out_.append('\a');
}

void AnsiTerminal::cursor_shape(CursorShape shape) {
  const int shown = shape == CursorShape::hidden ? 0 : 1;
  if (shown == shown_) return;
  out_.append(shown != 0 ? "\x1b[?25h" : "\x1b[?25l");
  shown_ = shown;
}

void AnsiTerminal::sync_cursor(int x, int y) {
  move_to(x, y);
}

void AnsiTerminal::finish() {
  out_.start_ending();
  finished_ = true;
  give_back();
}

void AnsiTerminal::give_back() {
  // The shell goes on in the terminal's own colours, with a cursor it can
  // see and the whole screen to scroll; the cells keep theirs and the
  // cursor stays where it is.
  out_.append("\x1b[0m");
  sgr_ = -1;
  if (shown_ == 0) {
    out_.append("\x1b[?25h");
    shown_ = 1;
  }
  if (region_set_) {
    out_.append("\x1b[r");  // homes the cursor
    region_set_ = false;
    const int x = cur_x_;
    const int y = cur_y_;
    cur_x_ = 1;
    cur_y_ = 1;
    if (x != 0) move_to(x, y);
  }
}

void AnsiTerminal::repaint(const Screen& screen) {
  out_.picture_begins();
  // Nothing of what the terminal shows is known.
  cur_x_ = 0;
  cur_y_ = 0;
  sgr_ = -1;
  shown_ = -1;
  if (region_set_) set_region();
  const int width = std::min(width_, screen.width);
  const int height = std::min(height_, screen.height);
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x) draw(x, y, screen.at(x, y));
  cursor_shape(finished_ ? CursorShape::underline : screen.shape);
  if (finished_) give_back();
}

bool AnsiTerminal::send_now(std::string_view query) {
  if (out_.dropped()) return false;  // it would not be appended
  out_.append(query);
  out_.flush();
  return out_.idle();
}

}  // namespace vorlix::console
