// A terminal emulator for tests: the bytes a program writes go in, the cells
// a terminal would show come out. Built on libvterm (UTF-8 mode, ECMA-48).
//
//   VtermScreen term(80, 25);
//   term.feed(bytes);
//   term.cell(1, 1).fg        // PC colour of the top-left cell
//   term.to_screen()          // the same cells as a console::Screen
//
// Positions are 1-based, column first, as in the console. Colours are given
// as PC colour numbers (0 black, 1 blue, 4 red, ... 15 white), mapped back
// from the terminal's 16 indexed colours (SGR 30-37/40-47 are indexes 0-7,
// SGR 90-97/100-107 indexes 8-15).
//
// The file also gives the helpers that compare a terminal with the console
// model: as_terminal_shows() (the model as a terminal can show it), dump()
// (a picture of a screen for failure messages, also what GoogleTest prints
// for a console::Screen) and describe_differences().
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vorlix::testing {

// Colour values besides the PC colours 0-15.
inline constexpr int kDefaultColour = -1;  // the terminal's own default colour
inline constexpr int kOtherColour = -2;    // a 256-colour index above 15, or RGB

// One cell as the terminal shows it.
struct TermCell {
  char32_t code_point = U' ';  // an empty cell reads as a space
  // The CP437 byte whose glyph code_point is (0x20 for a space, never 0x00);
  // 0 when no CP437 byte has that glyph.
  std::uint8_t cp437 = ' ';
  int fg = kDefaultColour;  // PC colour 0-15, kDefaultColour or kOtherColour
  int bg = kDefaultColour;  // PC colour 0-15, kDefaultColour or kOtherColour
  bool blink = false;
  bool bold = false;
  bool reverse = false;

  // The PC text attribute of these colours: the default colours count as
  // light gray and black, kOtherColour as 0, a bright background (8-15)
  // keeps only its low three bits; blink is bit 7. Bold and reverse are
  // not folded in: check them on their own.
  [[nodiscard]] std::uint8_t attribute() const;
};

class VtermScreen {
 public:
  // An empty terminal of width x height cells (clamped to 1..1000), cursor
  // at 1,1 and visible.
  VtermScreen(int width, int height);
  ~VtermScreen();
  VtermScreen(VtermScreen&&) noexcept;
  VtermScreen& operator=(VtermScreen&&) noexcept;

  // The terminal receives these bytes (UTF-8 text and control sequences).
  void feed(std::string_view bytes);

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  // The cell at column x, row y; x and y must lie on the screen.
  [[nodiscard]] TermCell cell(int x, int y) const;
  // Row y as UTF-8 text, every cell one character, trailing spaces kept.
  [[nodiscard]] std::string text(int y) const;
  [[nodiscard]] int cursor_x() const;
  [[nodiscard]] int cursor_y() const;
  [[nodiscard]] bool cursor_visible() const;
  // How many times the bell (BEL) has sounded.
  [[nodiscard]] int bells() const;
  // What the terminal has answered so far (cursor position reports and
  // the like), as it would send it to the program.
  [[nodiscard]] const std::string& replies() const;

  // The cells as a console screen: each cell's CP437 byte and attribute(),
  // the cursor, attr light gray on black (a terminal has no current
  // attribute of the console's kind) and shape underline when the cursor
  // is visible, hidden when not. Compare it with as_terminal_shows(model).
  [[nodiscard]] console::Screen to_screen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The CP437 byte whose glyph is cp: 0x20 for a space, 0 when there is none.
[[nodiscard]] std::uint8_t cp437_from_code_point(char32_t cp);

// The console model as a terminal can show it, for comparison with
// VtermScreen::to_screen(): byte 0 reads as the space it is drawn as, the
// current attribute becomes light gray on black, and a visible cursor of
// either shape becomes underline.
[[nodiscard]] console::Screen as_terminal_shows(console::Screen model);

// A picture of a screen: a header line (size, cursor, attribute, shape),
// the rows as UTF-8 text between bars, then two maps of the attributes with
// one hex digit per cell: the low digit (foreground) and the high digit
// (background, plus 8 for blink). The attribute of a cell is its high digit
// followed by its low digit.
[[nodiscard]] std::string dump(const console::Screen& s);

// What differs between a and b, in words: size, cursor, attribute, shape
// and the first differing cells (at most max_cells of them). Empty when
// a == b.
[[nodiscard]] std::string describe_differences(const console::Screen& a, const console::Screen& b,
                                               int max_cells = 12);

}  // namespace vorlix::testing

namespace vorlix::console {
// GoogleTest prints a Screen through this: a dump().
void PrintTo(const Screen& s, std::ostream* os);
}  // namespace vorlix::console
