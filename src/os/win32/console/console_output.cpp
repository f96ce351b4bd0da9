/*
 * Writes UTF-8 text with terminal control sequences to a Windows console, in one of two ways fixed
 * when a ConsoleOutput is made. A console that interprets sequences itself gets everything as
 * UTF-16 through WriteConsoleW. For any other console, write() plays the terminal: it cuts the
 * bytes into units, gathers glyphs into runs and carries out the sequences with console calls.
 * Position, colours and scroll region live in the object between writes, so a later write goes on
 * where the last one stopped. Free functions here probe what a console can do and give it back at
 * the end.
 */
#include "os/win32/console/console_output.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/output_unit.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"

namespace vorlix::console::win32 {

namespace {

using vorlix::win32::as_handle;

constexpr char kEsc = '\x1b';

// The UTF-16 unit of a glyph of up to three bytes; U+FFFD for anything
// else (the terminals write no glyph beyond the first plane).
wchar_t decode(std::string_view unit) {
  // Through unsigned char first: a plain char may be negative, and its sign bits would spoil the
  // comparisons and shifts. E2 94 80 gives 2000 + 500 + 0 in hex, which is U+2500.
  const auto b = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(unit[i]));
  };
  if (unit.size() == 1 && b(0) < 0x80) return static_cast<wchar_t>(b(0));
  if (unit.size() == 2 && b(0) >= 0xC0 && b(0) < 0xE0)
    return static_cast<wchar_t>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
  if (unit.size() == 3 && b(0) >= 0xE0 && b(0) < 0xF0)
    return static_cast<wchar_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
  return L'\xFFFD';
}

// The parameters of a control sequence, as numbers; a missing one is 0.
struct Parameters {
  std::array<int, 16> values{};
  std::size_t count = 0;
  bool is_private = false;  // "ESC [ ?"

  // Each ';' closes a value and the end of the text closes the last, so "5;;7" gives 5, 0, 7, and
  // empty text gives a single 0. That is why a bare "ESC [ m" acts as a reset. Values past the
  // sixteenth are dropped.
  explicit Parameters(std::string_view text) {
    if (!text.empty() && text.front() == '?') {
      is_private = true;
      text.remove_prefix(1);
    }
    int value = 0;
    for (const char c : text) {
      if (c >= '0' && c <= '9') {
        // The cap keeps a long row of digits from overflowing the int.
        value = std::min(value * 10 + (c - '0'), 9999);
      } else if (c == ';') {
        if (count < values.size()) values[count++] = value;
        value = 0;
      }
    }
    if (count < values.size()) values[count++] = value;
  }
  // Parameter i, or fallback where it is missing or 0.
  [[nodiscard]] int at(std::size_t i, int fallback) const {
    return i < count && values[i] != 0 ? values[i] : fallback;
  }
};

// ECMA-48 colour numbers put red in bit 0 and blue in bit 2; the console's
// attributes (the PC's) the other way round.
constexpr WORD pc_colour(int ansi) {
  return static_cast<WORD>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

constexpr WORD kForeground = 0x0F;
constexpr WORD kBackground = 0xF0;

}  // namespace

ConsoleKind console_kind(os::Handle out) {
  DWORD mode = 0;
  // GetConsoleMode fails on a handle that is no console, such as a file or a pipe.
  if (GetConsoleMode(as_handle(out), &mode) == 0) return ConsoleKind::none;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ? ConsoleKind::vt : ConsoleKind::calls;
}

// Tries a sequence on a screen buffer of its own, which is never made the active one, so nothing
// shows. That the mode can be set is not taken as proof: the cursor must really have moved as the
// sequence says.
bool console_takes_vt_sequences() {
  const HANDLE trial =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (trial == INVALID_HANDLE_VALUE) return false;
  bool takes = false;
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (GetConsoleMode(trial, &mode) != 0 &&
      SetConsoleMode(trial, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 &&
      GetConsoleScreenBufferInfo(trial, &before) != 0) {
    // Five columns to the right: four cells where the characters are
    // written as glyphs instead.
    static constexpr std::wstring_view kRight = L"\x1b[5C";
    DWORD n = 0;
    CONSOLE_SCREEN_BUFFER_INFO after{};
    takes =
        WriteConsoleW(trial, kRight.data(), static_cast<DWORD>(kRight.size()), &n, nullptr) != 0 &&
        GetConsoleScreenBufferInfo(trial, &after) != 0 &&
        after.dwCursorPosition.X == before.dwCursorPosition.X + 5;
  }
  CloseHandle(trial);
  return takes;
}

// Length of the longest run of whole units within most bytes: with units ending at 3, 6 and 9 and
// most 7, it is 6. The first unit is taken even when it is longer than most, so a caller with
// bytes left always gets ahead.
std::size_t whole_units(std::string_view bytes, std::size_t most) {
  if (bytes.empty()) return 0;
  std::size_t end = unit_end(bytes, 0);
  while (end < bytes.size()) {
    const std::size_t next = unit_end(bytes, end);
    if (next > most) break;
    end = next;
  }
  return end;
}

ConsoleOutput::ConsoleOutput(os::Handle out) : out_(as_handle(out)), kind_(console_kind(out)) {
  if (kind_ != ConsoleKind::calls) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(out_, &info) == 0) return;
  // Positions are kept from 1 and relative to the visible window, as the sequences count them;
  // left_ and top_ turn them back into buffer coordinates. A cursor outside the window is brought
  // to its nearest edge.
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  width_ = std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 1, 255);
  height_ = std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 1, 255);
  x_ = std::clamp(info.dwCursorPosition.X - left_ + 1, 1, width_);
  y_ = std::clamp(info.dwCursorPosition.Y - top_ + 1, 1, height_);
  normal_ = attribute_ = saved_attribute_ = info.wAttributes;
  region_bottom_ = height_;
}

bool ConsoleOutput::write(std::string_view bytes) {
  failed_ = false;
  if (kind_ == ConsoleKind::none) {
    errno = ENOTTY;
    return false;
  }
  if (kind_ == ConsoleKind::vt) {
    wide_.clear();
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t end = unit_end(bytes, i);
      // A unit that starts with ESC is a whole sequence and is copied byte by byte; any other unit
      // is one glyph or control character and becomes one UTF-16 unit.
      if (bytes[i] == kEsc) {
        for (std::size_t j = i; j < end; ++j) wide_.push_back(static_cast<wchar_t>(bytes[j]));
      } else {
        wide_.push_back(decode(bytes.substr(i, end - i)));
      }
      i = end;
    }
    std::wstring_view rest = wide_;
    while (!rest.empty()) {
      DWORD n = 0;
      if (WriteConsoleW(out_, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) == 0) {
        vorlix::win32::set_errno_from_last_error();
        return false;
      }
      // Success with nothing written would keep this loop going for ever, so it counts as an
      // error.
      if (n == 0) {
        errno = EIO;
        return false;
      }
      rest.remove_prefix(n);
    }
    return true;
  }

  const int x_before = x_;
  const int y_before = y_;
  for (std::size_t i = 0; i < bytes.size() && !failed_;) {
    const std::size_t end = unit_end(bytes, i);
    const char lead = bytes[i];
    if (lead == kEsc) {
      // Here and before each control character below, the gathered glyphs go out first: put_run
      // uses the current row and attribute, which the control may change.
      put_run();
      if (end - i >= 3 && bytes[i + 1] == '[') {
        // Leaves out "ESC [" in front and the final byte: "ESC [ 1;31 m" passes "1;31" and 'm'.
        control_sequence(bytes.substr(i + 2, end - i - 3), bytes[end - 1]);
      } else if (end - i == 2 && bytes[i + 1] == '7') {
        saved_x_ = x_;
        saved_y_ = y_;
        saved_attribute_ = attribute_;
      } else if (end - i == 2 && bytes[i + 1] == '8') {
        x_ = saved_x_;
        y_ = saved_y_;
        attribute_ = saved_attribute_;
      }
    } else if (lead == '\n') {
      put_run();
      line_feed();
    } else if (lead == '\r') {
      put_run();
      x_ = 1;
    } else if (lead == '\b') {
      put_run();
      // After a glyph in the last column x_ is width_ + 1 while the cursor still shows on that
      // column. On 80 columns a backspace then goes from 81 to 79, not to 80.
      x_ = std::max(1, std::min(x_, width_) - 1);
    } else if (lead == '\a') {
      put_run();
      DWORD n = 0;
      (void)WriteConsoleW(out_, L"\a", 1, &n, nullptr);
    } else if (static_cast<unsigned char>(lead) >= 0x20) {
      glyph(decode(bytes.substr(i, end - i)));
    }
    i = end;
  }
  put_run();
  // The calls that write runs leave the cursor alone, so it is placed once, after everything else,
  // and only if the position changed. An x_ of width_ + 1 is shown on the last column.
  if (!failed_ && (x_ != x_before || y_ != y_before)) {
    const COORD at{static_cast<SHORT>(left_ + std::min(x_, width_) - 1),
                   static_cast<SHORT>(top_ + y_ - 1)};
    check(SetConsoleCursorPosition(out_, at));
  }
  if (failed_) {
    errno = vorlix::win32::errno_of(error_);
    return false;
  }
  return true;
}

// Adds to a run that lies on one row and has one attribute. The wrap is put off until another
// glyph comes, so filling the bottom right cell does not scroll the screen by itself.
void ConsoleOutput::glyph(wchar_t c) {
  if (x_ > width_) {
    // A glyph after one in the last column goes to the next row.
    put_run();
    x_ = 1;
    line_feed();
  }
  if (run_.empty()) run_x_ = x_;
  run_.push_back(c);
  ++x_;
}

// Characters and attributes go out in separate calls for the same cells. The run never passes the
// row's end, as glyph() wraps before adding to a full row.
void ConsoleOutput::put_run() {
  if (run_.empty()) return;
  const COORD at{static_cast<SHORT>(left_ + run_x_ - 1), static_cast<SHORT>(top_ + y_ - 1)};
  const auto n = static_cast<DWORD>(run_.size());
  DWORD done = 0;
  check(WriteConsoleOutputCharacterW(out_, run_.data(), n, at, &done));
  check(FillConsoleOutputAttribute(out_, attribute_, n, at, &done));
  run_.clear();
}

void ConsoleOutput::line_feed() {
  // Only the region's bottom row scrolls. With a region of rows 1 to 24 on a screen of 25, a line
  // feed on row 25 stays there and moves nothing. The column is kept in every case.
  if (y_ != region_bottom_) {
    y_ = std::min(y_ + 1, height_);
    return;
  }
  // The region's rows move up one; its bottom row is blank.
  const SMALL_RECT region{left_, static_cast<SHORT>(top_ + region_top_ - 1),
                          static_cast<SHORT>(left_ + width_ - 1),
                          static_cast<SHORT>(top_ + region_bottom_ - 1)};
  // A single row has none below it to move up; below_top would start under its own bottom. The row
  // is blanked directly.
  if (region_top_ == region_bottom_) {
    DWORD done = 0;
    const COORD at{left_, region.Top};
    check(FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width_), at, &done));
    check(FillConsoleOutputAttribute(out_, attribute_, static_cast<DWORD>(width_), at, &done));
    return;
  }
  // Every row but the top one goes one up, inside the region.
  SMALL_RECT below_top = region;
  ++below_top.Top;
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute_;
  check(ScrollConsoleScreenBufferW(out_, &below_top, &region, COORD{left_, region.Top}, &blank));
}

void ConsoleOutput::control_sequence(std::string_view parameters, char final) {
  const Parameters p(parameters);
  switch (final) {
    case 'H':
    case 'f':
      y_ = std::clamp(p.at(0, 1), 1, height_);
      x_ = std::clamp(p.at(1, 1), 1, width_);
      break;
    case 'm':
      if (!p.is_private) select_graphic_rendition(parameters);
      break;
    case 'r': {
      const int top = std::clamp(p.at(0, 1), 1, height_);
      const int bottom = std::clamp(p.at(1, height_), 1, height_);
      // A region of fewer than two rows is refused and the old one stays, but the cursor goes home
      // either way. Without parameters the region is the whole window.
      if (top < bottom) {
        region_top_ = top;
        region_bottom_ = bottom;
      }
      x_ = 1;
      y_ = 1;
      break;
    }
    case 'h':
    case 'l':
      if (p.is_private && p.at(0, 0) == 25) {
        CONSOLE_CURSOR_INFO cursor{};
        check(GetConsoleCursorInfo(out_, &cursor));
        cursor.bVisible = final == 'h' ? TRUE : FALSE;
        check(SetConsoleCursorInfo(out_, &cursor));
      }
      break;
    default:
      break;  // nothing the terminals write
  }
}

void ConsoleOutput::select_graphic_rendition(std::string_view parameters) {
  const Parameters p(parameters);
  // Codes apply in order, each to the result of the one before: from attribute 07, "1;31" gives 0F
  // and then 0C.
  for (std::size_t i = 0; i < p.count; ++i) {
    const int v = p.values[i];
    if (v == 0) {
      attribute_ = normal_;
    } else if (v == 1) {
      attribute_ |= FOREGROUND_INTENSITY;
    } else if (v == 22) {
      attribute_ &= static_cast<WORD>(~FOREGROUND_INTENSITY);
    } else if (v >= 30 && v <= 37) {
      attribute_ = static_cast<WORD>((attribute_ & ~0x07) | pc_colour(v - 30));
    } else if (v == 39) {
      attribute_ = static_cast<WORD>((attribute_ & ~kForeground) | (normal_ & kForeground));
    } else if (v >= 40 && v <= 47) {
      attribute_ = static_cast<WORD>((attribute_ & ~0x70) | (pc_colour(v - 40) << 4));
    } else if (v == 49) {
      attribute_ = static_cast<WORD>((attribute_ & ~kBackground) | (normal_ & kBackground));
    } else if (v >= 90 && v <= 97) {
      attribute_ =
          static_cast<WORD>((attribute_ & ~kForeground) | pc_colour(v - 90) | FOREGROUND_INTENSITY);
    }
    // Blink (5) and the rest: nothing a console shows.
  }
}

// Keeps the first error of a write; later calls may fail as well but do not replace it.
// GetLastError is read at once, before another call can change it, and write() turns it into errno
// at its end.
void ConsoleOutput::check(BOOL ok) {
  if (ok != 0 || failed_) return;
  failed_ = true;
  error_ = GetLastError();
}

void give_console_back(os::Handle out) {
  const HANDLE h = as_handle(out);
  // The text below is split where a digit follows ESC: a hex escape takes in every hex digit after
  // it, so "\x1b7" would be one character.
  if (console_kind(out) == ConsoleKind::vt) {
    // Saved and restored around the region's reset, which homes the cursor;
    // the first ESC ends any sequence the console may have been left in.
    static constexpr std::wstring_view kReset =
        L"\x1b"
        L"7\x1b[r\x1b"
        L"8\x1b[0m\x1b[?25h";
    DWORD n = 0;
    (void)WriteConsoleW(h, kReset.data(), static_cast<DWORD>(kReset.size()), &n, nullptr);
    return;
  }
  CONSOLE_CURSOR_INFO cursor{};
  // This also ends the work for a handle that is no console. On a console driven by calls, only
  // the cursor is made visible again.
  if (GetConsoleCursorInfo(h, &cursor) == 0) return;
  cursor.bVisible = TRUE;
  (void)SetConsoleCursorInfo(h, &cursor);
}

}  // namespace vorlix::console::win32
