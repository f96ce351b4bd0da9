#include "console/console.h"

#include <algorithm>

namespace vorlix::console {

namespace {
constexpr int kMaxSide = 255;  // positions are 8-bit on the PC screen

int clamp_side(int n) {
  return std::clamp(n, 1, kMaxSide);
}
}  // namespace

Console::Console(Size size, Terminal& terminal, base::Clock& clock, int cursor_x, int cursor_y)
    : terminal_(&terminal), clock_(clock) {
  screen_.width = clamp_side(size.width);
  screen_.height = clamp_side(size.height);
  const int cells = screen_.width * screen_.height;
  screen_.cells.assign(static_cast<std::size_t>(cells), Cell{});
  if (cursor_x >= 1 && cursor_x <= screen_.width && cursor_y >= 1 && cursor_y <= screen_.height) {
    screen_.x = cursor_x;
    screen_.y = cursor_y;
  }
}

void Console::set_foreground(std::uint8_t c) {
  screen_.attr = with_foreground(screen_.attr, c);
}

void Console::set_background(std::uint8_t c) {
  screen_.attr = with_background(screen_.attr, c);
}

void Console::set_attribute(std::uint8_t a) {
  screen_.attr = a;
}

void Console::clear_screen() {
  std::fill(screen_.cells.begin(), screen_.cells.end(), Cell{' ', screen_.attr});
  screen_.x = 1;
  screen_.y = 1;
  terminal_->clear(screen_.attr);
}

void Console::clear_to_eol() {
  for (int x = screen_.x; x <= screen_.width; ++x) cell(x, screen_.y) = Cell{' ', screen_.attr};
  terminal_->clear_to_eol(screen_.x, screen_.y, screen_.attr);
}

void Console::go_to(std::uint8_t x, std::uint8_t y) {
  if (x >= 1 && x <= screen_.width && y >= 1 && y <= screen_.height) {
    screen_.x = x;
    screen_.y = y;
  }
}

WindowInfo Console::window_info() const {
  WindowInfo info;
  info.left = 1;
  info.top = 1;
  info.right = static_cast<std::uint8_t>(screen_.width);
  info.bottom = static_cast<std::uint8_t>(screen_.height);
  info.attribute = screen_.attr;
  info.normal_attribute = kNormalAttribute;
  info.height = static_cast<std::uint8_t>(screen_.height);
  info.width = static_cast<std::uint8_t>(screen_.width);
  info.cur_x = static_cast<std::uint8_t>(screen_.x);
  info.cur_y = static_cast<std::uint8_t>(screen_.y);
  return info;
}

void Console::set_cursor_shape(std::uint8_t n) {
  if (n > 2) return;
  screen_.shape = static_cast<CursorShape>(n);
  terminal_->cursor_shape(screen_.shape);
}

void Console::scroll_up(std::uint8_t fill_attr) {
  const auto w = static_cast<std::ptrdiff_t>(screen_.width);
  std::move(screen_.cells.begin() + w, screen_.cells.end(), screen_.cells.begin());
  std::fill(screen_.cells.end() - w, screen_.cells.end(), Cell{' ', fill_attr});
  terminal_->scroll_up(fill_attr);
}

void Console::line_feed(std::uint8_t fill_attr) {
  if (screen_.y < screen_.height)
    ++screen_.y;
  else
    scroll_up(fill_attr);
}

void Console::put_glyph(std::uint8_t ch, std::uint8_t attr) {
  const Cell c{ch, attr};
  // A cell that already holds the glyph is not drawn again: the terminal
  // shows what the model holds, so a step that changes nothing sends
  // nothing (the terminal places its cursor itself at the next draw).
  Cell& here = cell(screen_.x, screen_.y);
  if (here != c) {
    here = c;
    terminal_->draw(screen_.x, screen_.y, c);
  }
  if (++screen_.x > screen_.width) {
    screen_.x = 1;
    line_feed(attr);
  }
}

void Console::print_byte(std::uint8_t b, std::uint8_t attr) {
  switch (b) {
    case 7:
      terminal_->bell();
      break;
    case 8:
      if (screen_.x > 1) --screen_.x;
      break;
    case 10:
      line_feed(attr);
      break;
    case 13:
      screen_.x = 1;
      break;
    default:
      put_glyph(b, attr);
      break;
  }
}

void Console::print(std::string_view bytes) {
  terminal_->console_text(bytes);
  for (const char c : bytes) print_byte(static_cast<std::uint8_t>(c), screen_.attr);
}

void Console::plain(std::string_view bytes) {
  terminal_->plain_text(bytes);
  for (const char c : bytes) {
    if (c == '\n') screen_.x = 1;  // text mode: the line feed goes out as CR LF
    print_byte(static_cast<std::uint8_t>(c), kNormalAttribute);
  }
}

void Console::attach(Terminal& t) {
  terminal_->flush();  // what is pending, without placing the cursor there
  terminal_ = &t;
}

void Console::flush() {
  terminal_->sync_cursor(screen_.x, screen_.y);
  terminal_->flush();
  repaint_if_lost();
}

void Console::repaint_if_lost() {
  if (!terminal_->wants_repaint()) return;
  terminal_->repaint(screen_);
  terminal_->sync_cursor(screen_.x, screen_.y);
  terminal_->flush();
}

void Console::pause(std::uint16_t ms) {
  (void)wait(ms, nullptr);
}

bool Console::pause(std::uint16_t ms, base::PauseWatch& watch) {
  return wait(ms, &watch);
}

bool Console::wait(std::uint16_t ms, base::PauseWatch* watch) {
  const auto piece_of = [this, watch](std::uint16_t n) {
    if (watch == nullptr) {
      clock_.pause_ms(n);
      return true;
    }
    return clock_.watched_pause_ms(n, *watch);
  };
  flush();
  bool cut = false;
  while (ms > 0 && terminal_->behind()) {
    const std::uint16_t piece = std::min(ms, kCatchUpMs);
    if (!piece_of(piece)) return false;
    ms = static_cast<std::uint16_t>(ms - piece);
    cut = true;
    flush();
  }
  return cut && ms == 0 ? true : piece_of(ms);
}

void Console::finish() {
  flush();
  terminal_->finish();
  terminal_->flush();
  repaint_if_lost();
}

}  // namespace vorlix::console
