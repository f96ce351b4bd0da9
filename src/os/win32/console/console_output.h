// The bytes the console's terminals write (console/ansi_terminal.h: UTF-8
// glyphs, ECMA-48 cursor moves, colours, the scrolling region, line feeds),
// carried out on a Windows console.
//
// Two kinds of console:
//  - vt: the console takes Virtual Terminal sequences (its output mode has
//    ENABLE_VIRTUAL_TERMINAL_PROCESSING, which the local console sets where
//    console_takes_vt_sequences()): the bytes go to it as they are,
//    the glyphs as UTF-16 through WriteConsoleW, so that no code page ever
//    reads a glyph's byte as a control (0x01 stays the smiling face).
//  - calls: it does not (Windows before 10, wine): the sequences are carried out
//    with the console's own calls, on the screen buffer's window as it
//    stood at the start. The glyphs go to their cells with their
//    attributes (WriteConsoleOutputCharacterW and FillConsoleOutputAttribute,
//    which neither move the cursor nor scroll), a line feed on the region's
//    bottom row moves the region up (ScrollConsoleScreenBufferW), the
//    cursor is placed (SetConsoleCursorPosition) and shown or hidden
//    (SetConsoleCursorInfo). The console's own attribute is never changed:
//    colour 0 of the sequences ("ESC[0m") is the attribute the console had.
//    What a console has no way to show (blink) is left out.
//
// Every write must hold whole units: a sequence, a glyph or a byte is
// never split between two writes (whole_units() cuts a piece so).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "system/native.h"

namespace vorlix::console::win32 {

enum class ConsoleKind { none, vt, calls };

// What out is: none when it is no console.
[[nodiscard]] ConsoleKind console_kind(os::Handle out);

// True when this process's console carries out Virtual Terminal
// sequences, tried on a screen buffer of its own that is never shown: a
// cursor move there moves the cursor. A console may take the mode and yet
// write the sequences' characters as glyphs (wine's).
[[nodiscard]] bool console_takes_vt_sequences();

// The length of the longest run of whole units at the start of bytes that
// is at most most bytes long; the first unit whole however long it is.
[[nodiscard]] std::size_t whole_units(std::string_view bytes, std::size_t most);

class ConsoleOutput {
 public:
  explicit ConsoleOutput(os::Handle out);

  [[nodiscard]] ConsoleKind kind() const { return kind_; }

  // Carries out bytes; false (errno set) when the console refused a call.
  bool write(std::string_view bytes);

 private:
  void glyph(wchar_t c);
  void control_sequence(std::string_view parameters, char final);
  void select_graphic_rendition(std::string_view parameters);
  void line_feed();
  // Writes the glyphs collected for the current row.
  void put_run();
  void check(BOOL ok);

  HANDLE out_;
  ConsoleKind kind_;
  // The calls' state: the window's place in the buffer and its size, the
  // cursor (1-based, x one past the width when a glyph in the last column
  // waits to wrap), the attribute, the scrolling region, the saved cursor.
  SHORT left_ = 0;
  SHORT top_ = 0;
  int width_ = 80;
  int height_ = 25;
  int x_ = 1;
  int y_ = 1;
  WORD normal_ = 0x07;
  WORD attribute_ = 0x07;
  int region_top_ = 1;
  int region_bottom_ = 25;
  int saved_x_ = 1;
  int saved_y_ = 1;
  WORD saved_attribute_ = 0x07;
  // Glyphs waiting to be written from (run_x_, y_) on.
  std::wstring run_;
  int run_x_ = 1;
  bool failed_ = false;
  DWORD error_ = 0;
  std::wstring wide_;  // the vt kind's UTF-16
};

// The end's colours and cursor for a console that an event ends: its own
// colours, a visible cursor, the whole screen to scroll (vt); the cursor
// shown again (calls, whose attribute never changed).
void give_console_back(os::Handle out);

}  // namespace vorlix::console::win32
