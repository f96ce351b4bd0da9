// The console's screen model: every operation and the byte rules of
// console print, as a table of cases (model_cases.h), and what the table
// cannot show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/console.h"
#include "console_script.h"
#include "model_cases.h"
#include "support/fake_clock.h"

namespace vorlix::testing {
namespace {

using console::Console;
using console::CursorShape;
using console::Screen;

std::string row_glyphs(const Screen& s, int y) {
  std::string out;
  for (int x = 1; x <= s.width; ++x) out.append(base::cp437_glyph(s.at(x, y).ch));
  return out;
}

std::string row_attrs(const Screen& s, int y, const ModelCase& c) {
  std::string out;
  for (int x = 1; x <= s.width; ++x) {
    const std::uint8_t a = s.at(x, y).attr;
    char key = a == 0x07 ? '.' : '?';
    for (const auto& [k, v] : c.legend) {
      if (v == a) key = k;
    }
    out += key;
  }
  return out;
}

TEST(ConsoleModel, FollowsTheTableOfCases) {
  for (const ModelCase& c : model_cases()) {
    SCOPED_TRACE(c.name);
    console::Terminal none;
    FakeClock clock;
    Console con(c.size, none, clock, c.start.first, c.start.second);
    ASSERT_EQ(run_script(con, c.script), "");
    const Screen& s = con.screen();
    ASSERT_EQ(s.height, static_cast<int>(c.rows.size()));
    for (int y = 1; y <= s.height; ++y) {
      EXPECT_EQ(row_glyphs(s, y), c.rows[static_cast<std::size_t>(y - 1)]) << "row " << y;
      EXPECT_EQ(row_attrs(s, y, c), c.attrs[static_cast<std::size_t>(y - 1)]) << "row " << y;
    }
    EXPECT_EQ(con.where_x(), c.cursor.first);
    EXPECT_EQ(con.where_y(), c.cursor.second);
    EXPECT_EQ(int{con.attribute()}, int{c.attr});
  }
}

// What a terminal is asked to do, in order.
class RecordingTerminal final : public console::Terminal {
 public:
  void draw(int x, int y, console::Cell c) override {
    log += "draw " + std::to_string(x) + "," + std::to_string(y) + " " +
           std::string(1, static_cast<char>(c.ch)) + ";";
  }
  void scroll_up(std::uint8_t a) override { log += "scroll " + std::to_string(a) + ";"; }
  void clear(std::uint8_t a) override { log += "clear " + std::to_string(a) + ";"; }
  void clear_to_eol(int x, int y, std::uint8_t a) override {
    log += "eol " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(a) + ";";
  }
  void bell() override { log += "bell;"; }
  void cursor_shape(CursorShape s) override {
    log += "shape " + std::to_string(static_cast<int>(s)) + ";";
  }
  void console_text(std::string_view b) override { log += "text[" + std::string(b) + "];"; }
  void plain_text(std::string_view b) override { log += "plain[" + std::string(b) + "];"; }
  void sync_cursor(int x, int y) override {
    log += "cursor " + std::to_string(x) + "," + std::to_string(y) + ";";
  }
  void flush() override { log += "flush;"; }
  void finish() override { log += "finish;"; }
  std::string log;
};

TEST(ConsoleModel, TellsTheTerminalEveryEffect) {
  RecordingTerminal term;
  FakeClock clock;
  Console con({3, 2}, term, clock);
  ASSERT_EQ(run_script(con,
                       "print a\\ab\nplain \\n\nattr 0x1F\ngoto 3 2\nprint c\neol\ncls\n"
                       "shape 0\nshape 7\npause 5"),
            "");
  EXPECT_EQ(term.log,
            "text[a\ab];draw 1,1 a;bell;draw 2,1 b;"
            "plain[\n];"
            "text[c];draw 3,2 c;scroll 31;"
            "eol 1,2 31;clear 31;shape 0;"  // shape 7 is not a shape
            "cursor 1,1;flush;");
  EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{5}));
}

TEST(ConsoleModel, CursorShapesAndWindowInformation) {
  console::Terminal none;
  FakeClock clock;
  Console con({132, 43}, none, clock, 7, 9);
  EXPECT_EQ(con.cursor_shape(), CursorShape::underline);
  const std::pair<int, CursorShape> steps[] = {{0, CursorShape::hidden},
                                               {1, CursorShape::block},
                                               {3, CursorShape::block},
                                               {2, CursorShape::underline}};
  for (const auto& [n, want] : steps) {
    con.set_cursor_shape(static_cast<std::uint8_t>(n));
    EXPECT_EQ(con.cursor_shape(), want) << "shape " << n;
  }
  con.set_attribute(0x4E);
  const console::WindowInfo info = con.window_info();
  EXPECT_EQ(info.left, 1);
  EXPECT_EQ(info.top, 1);
  EXPECT_EQ(info.right, 132);
  EXPECT_EQ(info.bottom, 43);
  EXPECT_EQ(info.width, 132);
  EXPECT_EQ(info.height, 43);
  EXPECT_EQ(info.attribute, 0x4E);
  EXPECT_EQ(info.normal_attribute, 0x07);
  EXPECT_EQ(info.cur_x, 7);
  EXPECT_EQ(info.cur_y, 9);
}

TEST(ConsoleModel, SizeIsClampedToWhatEightBitPositionsReach) {
  console::Terminal none;
  FakeClock clock;
  Console wide({300, 0}, none, clock);
  EXPECT_EQ(wide.width(), 255);
  EXPECT_EQ(wide.height(), 1);
  EXPECT_EQ(wide.screen().cells.size(), 255u);
  wide.go_to(255, 1);
  EXPECT_EQ(wide.where_x(), 255);
  EXPECT_EQ(wide.window_info().right, 255);
}

// A terminal that stays behind for its first `behind_for` flushes, as a
// terminal held by XOFF and let go again does.
class LaggingTerminal final : public console::Terminal {
 public:
  explicit LaggingTerminal(int behind_for) : behind_for_(behind_for) {}
  void flush() override { ++flushes; }
  [[nodiscard]] bool behind() const override { return flushes <= behind_for_; }
  int flushes = 0;

 private:
  int behind_for_;
};

TEST(ConsoleModel, APauseWhileTheTerminalIsBehindBringsItUpToDateInPieces) {
  struct Case {
    const char* what;
    int behind_for;  // flushes
    std::uint16_t ms;
    std::vector<std::uint16_t> pauses;
  };
  const Case cases[] = {
      {"never behind: one wait", 0, 350, {350}},
      {"behind for two flushes: pieces, then the rest at once", 2, 350, {100, 100, 150}},
      {"behind throughout", 100, 250, {100, 100, 50}},
      {"no pause at all", 100, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaggingTerminal terminal(c.behind_for);
    FakeClock clock;
    Console console({80, 25}, terminal, clock);
    console.pause(c.ms);
    EXPECT_EQ(clock.pauses, c.pauses) << "the pieces add up to the pause asked for";
    EXPECT_GE(terminal.flushes, static_cast<int>(c.pauses.size()))
        << "the terminal is brought up to date before each piece";
  }
}

}  // namespace
}  // namespace vorlix::testing
