// The local console on real terminals: console-driver runs a script on its
// standard output inside tmux, and the pane must show exactly the model's
// screen (cells, colours, cursor position and visibility). With standard
// output a file or a pipe, only the text arrives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console_script.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using console::Screen;

struct DriverRun {
  Screen model;
  VtermScreen pane{1, 1};
};

// Runs the driver on script in a width x height tmux pane. prefix, when
// given, is shell text run first in the pane; the driver follows it in the
// same shell as "$0" "$@". With keep, the driver ends without finishing the
// console, so the pane keeps the model's cursor visibility.
DriverRun run_in_tmux(const std::string& script, int width, int height,
                      const std::string& prefix = "", bool keep = false) {
  TempDir dir;
  const std::string script_path = dir.write("script", script);
  const std::string model_path = dir.file("model");
  std::vector<std::string> argv = {CONSOLE_DRIVER, script_path, model_path};
  if (keep) argv.insert(argv.begin() + 1, "--keep");
  if (!prefix.empty()) argv.insert(argv.begin(), {"sh", "-c", prefix + R"( "$0" "$@")"});
  TmuxSession tmux(argv, width, height);
  DriverRun run;
  const auto status = tmux.wait_for_exit();
  EXPECT_EQ(status, 0) << tmux.capture().text(1);
  run.pane = tmux.capture();
  if (!std::filesystem::exists(model_path)) {
    ADD_FAILURE() << "the driver wrote no model";
    return run;
  }
  const auto model = screen_from_text(read_file(model_path));
  if (!model) {
    ADD_FAILURE() << "the driver wrote no model";
    return run;
  }
  run.model = *model;
  return run;
}

::testing::AssertionResult pane_shows_model(const DriverRun& run) {
  const Screen want = as_terminal_shows(run.model);
  const Screen got = run.pane.to_screen();
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe_differences(got, want) << "pane:\n"
                                       << dump(got) << "model:\n"
                                       << dump(want);
}

struct Scenario {
  const char* name;
  const char* script;
  // One cell that proves the script did what it should: column, row, CP437
  // byte and attribute, in the pane.
  int x, y;
  char ch;
  std::uint8_t attr;
};

TEST(ConsoleInTmux, PaneShowsTheModelInEveryScenario) {
  const Scenario scenarios[] = {
      {"printing the bottom-right cell scrolls at once",
       "attr 0x1E\ncls\nprint row one\ngoto 1 5\nattr 0x4F\nprint abcdefghijklmnopqrst", 20, 4, 't',
       0x4F},
      {"the row a scroll brings in is blank in the current attribute",
       "attr 0x1E\ncls\ngoto 1 5\nattr 0x4F\nprint abcdefghijklmnopqrst", 1, 5, ' ', 0x4F},
      {"a line feed on the last row scrolls in a coloured attribute",
       "print top\ngoto 5 5\nattr 0x5E\nprint mid\\n\nprint x", 8, 5, 'x', 0x5E},
      {"the row a line feed brings in is blank in the current attribute",
       "print top\ngoto 5 5\nattr 0x5E\nprint mid\\n\nprint x", 20, 5, ' ', 0x5E},
      {"clear screen in colour", "attr 0x1F\ncls\nprint hello\ngoto 4 3\nattr 0x6E\neol\nprint ab",
       20, 5, ' ', 0x1F},
      {"clear to end of line in colour",
       "attr 0x1F\ncls\nprint hello\ngoto 4 3\nattr 0x6E\neol\nprint ab", 20, 3, ' ', 0x6E},
      {"go to outside the screen is ignored",
       "goto 3 2\nprint A\ngoto 21 2\nprint B\ngoto 0 4\nprint C\ngoto 5 6\nprint D\n"
       "goto 259 4\nprint E",
       3, 4, 'E', 0x07},
      {"plain text stays light gray on black beside white on blue",
       "plain \\n\nplain \\x20\\x20\nattr 0x1F\nprint HELP\nplain \\x20\\x20\nprint TEXT\nplain "
       "\\n",
       7, 2, ' ', 0x07},
      {"the last row full of coloured text, then a plain line feed",
       "goto 1 5\nattr 0x2F\nprint abcdefghijklmnopqrs\nplain \\n", 1, 4, 'a', 0x2F},
      {"blink and every colour", "attr 0xF0\nprint a\nattr 0x8F\nprint b\nattr 0x09\nprint c", 1, 1,
       'a', 0xF0},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    const DriverRun run = run_in_tmux(s.script, 20, 5);
    EXPECT_TRUE(pane_shows_model(run));
    const TermCell cell = run.pane.cell(s.x, s.y);
    EXPECT_EQ(cell.cp437, static_cast<std::uint8_t>(s.ch));
    EXPECT_EQ(int{cell.attribute()}, int{s.attr});
  }
}

TEST(ConsoleInTmux, CursorEndsWhereTheModelHasItShownOrHidden) {
  const DriverRun hidden = run_in_tmux("print abc\ngoto 7 4\nshape 0", 20, 5, "", true);
  EXPECT_TRUE(pane_shows_model(hidden));
  EXPECT_EQ(hidden.pane.cursor_x(), 7);
  EXPECT_EQ(hidden.pane.cursor_y(), 4);
  EXPECT_FALSE(hidden.pane.cursor_visible());

  const DriverRun block = run_in_tmux("shape 0\nprint abc\nshape 1\ngoto 2 3", 20, 5, "", true);
  EXPECT_TRUE(pane_shows_model(block));
  EXPECT_EQ(block.pane.cursor_x(), 2);
  EXPECT_EQ(block.pane.cursor_y(), 3);
  EXPECT_TRUE(block.pane.cursor_visible());
}

TEST(ConsoleInTmux, LeavesTheTerminalUsableWhenTheProgramEnds) {
  // After the driver, the shell writes "$" where the cursor was left.
  const DriverRun run = run_in_tmux("attr 0x1F\ncls\ngoto 1 5\nprint \\n\nshape 0\ngoto 3 2", 20, 5,
                                    R"("$0" "$@" && printf '$'; exit $? #)");
  EXPECT_TRUE(run.pane.cursor_visible());
  EXPECT_EQ(run.pane.cursor_x(), 4);
  EXPECT_EQ(run.pane.cursor_y(), 2);
  const TermCell dollar = run.pane.cell(3, 2);
  EXPECT_EQ(dollar.code_point, U'$');
  EXPECT_EQ(dollar.fg, kDefaultColour);
  EXPECT_EQ(dollar.bg, kDefaultColour);
  EXPECT_EQ(run.pane.cell(4, 2).attribute(), 0x1F);  // the console's cells stay
}

TEST(ConsoleInTmux, TakesItsSizeFromTheTerminal) {
  const DriverRun run = run_in_tmux("goto 37 11\nattr 0x3F\nprint Z", 37, 11);
  EXPECT_EQ(run.model.width, 37);
  EXPECT_EQ(run.model.height, 11);
  EXPECT_TRUE(pane_shows_model(run));
  EXPECT_EQ(run.pane.cell(37, 10).cp437, 'Z');  // the bottom-right cell scrolled at once
}

TEST(ConsoleInTmux, StartsAtTheTerminalsCursor) {
  // The shell leaves the cursor at column 4, row 3 before the driver runs.
  const DriverRun run = run_in_tmux("attr 0x1F\nprint X", 20, 5, R"(printf '\n\n   '; exec)");
  EXPECT_TRUE(pane_shows_model(run));
  EXPECT_EQ(run.model.at(4, 3), (console::Cell{'X', 0x1F}));
  EXPECT_EQ(run.pane.cursor_x(), 5);
  EXPECT_EQ(run.pane.cursor_y(), 3);
}

TEST(ConsoleInTmux, EveryByteReachesThePaneAsItsGlyph) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const DriverRun run = run_in_tmux("goto 1 2\nattr 0x1E\nprint " + escape_bytes(all), 32, 12);
  EXPECT_TRUE(pane_shows_model(run));
  // Byte 27 in particular is the arrow, not an escape.
  int escapes = 0;
  for (int y = 1; y <= run.model.height; ++y) {
    for (int x = 1; x <= run.model.width; ++x) {
      if (run.model.at(x, y).ch != 27) continue;
      ++escapes;
      EXPECT_EQ(run.pane.cell(x, y).code_point, U'←');
    }
  }
  EXPECT_EQ(escapes, 1);
}

TEST(ConsoleInTmux, RunsInABackgroundProcessGroupWithoutStopping) {
  // With job control, a background job that touches the terminal's
  // settings is stopped; the console must not ask for the cursor then.
  const DriverRun run =
      run_in_tmux("print done", 20, 5, R"(set -m; "$0" "$@" & wait $!; exit $? #)");
  EXPECT_TRUE(pane_shows_model(run));
  EXPECT_EQ(run.pane.cell(1, 1).cp437, 'd');
}

// Runs the driver with standard output to a file (through a pipe when
// piped), standard input from /dev/null.
std::string run_to_file(const std::string& script, bool piped) {
  TempDir dir;
  const std::string script_path = dir.write("script", script);
  const std::string out = dir.file("out");
  const std::string cmd = std::string(CONSOLE_DRIVER) + " " + script_path + " " +
                          dir.file("model") + " </dev/null" + (piped ? " | cat >" : " >") + out;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return read_file(out);
}

TEST(ConsoleAsText, WritesOnlyTheTextWhenOutputIsNoTerminal) {
  const std::string script =
      "plain Line\\n\\x20\\x20\nattr 0x1F\nfg 14\nbg 4\nprint \\xfe "
      "\\x92\\x01\\a\\b\\n\\r\\e\\t\\x00\n"
      "goto 5 5\ncls\neol\nshape 0\npause 1\nplain \\n\\r\\t\\xfe\\e\nprint end\nfinish";
  const std::string want =
      "Line\n  "         // plain bytes as they are
      "■ Æ☺\a\b\n\r←○ "  // console print: glyphs, 7 8 10 13 as such
      "\n\r\t\xfe\x1b"   // plain again, untouched
      "end";             // nothing for colours, moves, clears
  EXPECT_EQ(run_to_file(script, false), want);
  EXPECT_EQ(run_to_file(script, true), want);
}

TEST(ConsoleAsText, ModelIsEightyByTwentyFiveWithoutATerminal) {
  TempDir dir;
  const std::string cmd = std::string(CONSOLE_DRIVER) + " " + dir.write("script", "goto 80 25\n") +
                          " " + dir.file("model") + " </dev/null >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto model = screen_from_text(read_file(dir.file("model")));
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->width, 80);
  EXPECT_EQ(model->height, 25);
  EXPECT_EQ(model->x, 80);
  EXPECT_EQ(model->y, 25);
}

}  // namespace
}  // namespace vorlix::testing
