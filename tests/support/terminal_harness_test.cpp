// The test terminals themselves: libvterm's cells read back as PC colours
// and CP437 bytes, and a program in tmux seen as it really is.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

TEST(VtermScreen, MapsTheSixteenColoursToPcNumbers) {
  struct Case {
    const char* sgr;
    int fg;
    int bg;
  };
  const Case cases[] = {
      {"30;47", 0, 7}, {"31;46", 4, 3},   {"32;45", 2, 5},
      {"33;44", 6, 1}, {"34;43", 1, 6},   {"35;42", 5, 2},
      {"36;41", 3, 4}, {"37;40", 7, 0},   {"90", 8, -1},
      {"91", 12, -1},  {"92", 10, -1},    {"93", 14, -1},
      {"94", 9, -1},   {"95", 13, -1},    {"96", 11, -1},
      {"97", 15, -1},  {"39;49", -1, -1}, {"38;5;200", kOtherColour, -1},
  };
  for (const Case& c : cases) {
    VtermScreen term(10, 2);
    term.feed(std::string("\x1b[") + c.sgr + "mX");
    const TermCell cell = term.cell(1, 1);
    EXPECT_EQ(cell.fg, c.fg) << c.sgr;
    EXPECT_EQ(cell.bg, c.bg) << c.sgr;
    EXPECT_EQ(cell.code_point, U'X') << c.sgr;
  }
}

TEST(VtermScreen, AttributeFoldsBlinkAndReadsDefaultsAsLightGrayOnBlack) {
  VtermScreen term(10, 2);
  term.feed("\x1b[0;93;41;5mA\x1b[0mB");
  EXPECT_EQ(term.cell(1, 1).attribute(), 0xCE);
  EXPECT_TRUE(term.cell(1, 1).blink);
  EXPECT_EQ(term.cell(2, 1).attribute(), 0x07);
  EXPECT_EQ(term.cell(3, 1).attribute(), 0x07);  // never written
}

TEST(VtermScreen, ReadsEveryGlyphBackAsItsCp437Byte) {
  VtermScreen term(32, 8);
  for (int b = 0; b < 256; ++b) {
    term.feed("\x1b[" + std::to_string(b / 32 + 1) + ";" + std::to_string(b % 32 + 1) + "H");
    term.feed(base::cp437_glyph(static_cast<std::uint8_t>(b)));
  }
  for (int b = 0; b < 256; ++b) {
    const int want = b == 0 ? ' ' : b;  // byte 0 is drawn as a space
    EXPECT_EQ(term.cell(b % 32 + 1, b / 32 + 1).cp437, want) << "byte " << b;
  }
  EXPECT_EQ(cp437_from_code_point(U'\u4E00'), 0);
}

TEST(VtermScreen, TracksCursorVisibilityBellAndReplies) {
  VtermScreen term(20, 5);
  EXPECT_TRUE(term.cursor_visible());
  term.feed("\x1b[3;7H\x1b[?25l\a\a\x1b[6n");
  EXPECT_EQ(term.cursor_x(), 7);
  EXPECT_EQ(term.cursor_y(), 3);
  EXPECT_FALSE(term.cursor_visible());
  EXPECT_EQ(term.bells(), 2);
  EXPECT_EQ(term.replies(), "\x1b[3;7R");
  const console::Screen s = term.to_screen();
  EXPECT_EQ(s.shape, console::CursorShape::hidden);
  EXPECT_EQ(s.x, 7);
  EXPECT_EQ(s.y, 3);
}

TEST(VtermScreen, ScreensCompareAndDumpReadably) {
  VtermScreen a(4, 2);
  VtermScreen b(4, 2);
  a.feed("\x1b[0;97;44mhi");
  b.feed("\x1b[0;97;44mho");
  EXPECT_EQ(a.text(1), "hi  ");
  EXPECT_NE(a.to_screen(), b.to_screen());
  EXPECT_EQ(describe_differences(a.to_screen(), b.to_screen()), "cell 2,1: 'i' 1F vs 'o' 1F\n");
  EXPECT_EQ(dump(a.to_screen()),
            "4x2, cursor 3,1, attribute 07, cursor shape underline\n"
            "text:\n  1|hi  |\n  2|    |\n"
            "foreground (low digit of the attribute):\n  1|FF77|\n  2|7777|\n"
            "background + blink (high digit of the attribute):\n  1|1100|\n  2|0000|\n");
}

TEST(TmuxSession, ShowsWhatAProgramWroteInColour) {
  TmuxSession tmux({"printf", "\\033[31mX\\033[0;97;44mY\\033[?25l"}, 30, 6);
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  const VtermScreen pane = tmux.capture();
  EXPECT_EQ(pane.width(), 30);
  EXPECT_EQ(pane.height(), 6);
  EXPECT_EQ(pane.cell(1, 1).code_point, U'X');
  EXPECT_EQ(pane.cell(1, 1).fg, console::kRed);
  EXPECT_EQ(pane.cell(2, 1).attribute(), 0x1F);
  EXPECT_EQ(pane.cursor_x(), 3);
  EXPECT_EQ(pane.cursor_y(), 1);
  EXPECT_FALSE(pane.cursor_visible());
}

TEST(TmuxSession, GivesTheExitStatusAndPassesArgumentsUntouched) {
  TmuxOptions options;
  options.width = 20;
  options.height = 3;
  options.env = {"X=b;"};
  TmuxSession tmux({"sh", "-c", "printf '%s|%s|' \"$0\" \"$X\"; exit 3", "a;", "-x"}, options);
  EXPECT_EQ(tmux.wait_for_exit(), 3);
  EXPECT_EQ(tmux.capture().text(1), "a;|b;|              ");
}

TEST(TmuxSession, RunsInACleanUtf8TerminalAndTakesKeys) {
  TmuxOptions options;
  options.width = 60;
  options.height = 4;
  options.cwd = "/";
  TmuxSession tmux(
      {"sh", "-c",
       "printf '%s %s %s ☺\\n' \"$TERM\" \"$HOME\" \"$PWD\"; read x; printf '[%s]' \"$x\""},
      options);
  ASSERT_TRUE(tmux.wait_for_text("☺"));
  tmux.send_text("typed");
  tmux.send_key("Enter");
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  const VtermScreen pane = tmux.capture();
  EXPECT_TRUE(pane.text(1).starts_with("tmux-256color /tmp/")) << pane.text(1);
  EXPECT_NE(pane.text(1).find(" / ☺"), std::string::npos) << pane.text(1);
  EXPECT_EQ(pane.cell(1, 3).code_point, U'[');
  EXPECT_TRUE(pane.text(3).starts_with("[typed]")) << pane.text(3);
}

TEST(TmuxSession, TimesOutOnACommandThatRunsOn) {
  TmuxSession tmux({"sleep", "30"}, 20, 3);
  EXPECT_EQ(tmux.wait_for_exit(std::chrono::milliseconds(100)), std::nullopt);
}

}  // namespace
}  // namespace vorlix::testing
