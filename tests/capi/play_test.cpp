// vorlix_play_ansi_file on a real terminal: a C program calls it in a tmux
// pane, and the pane must show what vorlix-ansi play shows in a pane of its
// own for the same file: every cell, its colours, the cursor and whether
// it is visible; also when the art starts where the cursor stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace {

using vorlix::testing::describe_differences;
using vorlix::testing::dump;
using vorlix::testing::TempDir;
using vorlix::testing::TmuxOptions;
using vorlix::testing::TmuxSession;
using vorlix::testing::VtermScreen;

// The pane after command ran in dir, with its exit status.
struct Pane {
  int status = -1;
  VtermScreen screen{80, 25};
};

Pane run_in_pane(const std::vector<std::string>& command, const TempDir& dir) {
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux(command, options);
  Pane pane;
  pane.status = tmux.wait_for_exit().value_or(-1);
  pane.screen = tmux.capture();
  return pane;
}

::testing::AssertionResult same_panes(const VtermScreen& c_pane, const VtermScreen& tool_pane) {
  const vorlix::console::Screen got = c_pane.to_screen();
  const vorlix::console::Screen want = tool_pane.to_screen();
  if (got == want && c_pane.cursor_visible() == tool_pane.cursor_visible())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe_differences(got, want) << "C call:\n"
                                       << dump(got) << "vorlix-ansi play:\n"
                                       << dump(want);
}

// Runs the art in sh after a text that moves the cursor, through the C
// call and through vorlix-ansi.
TEST(PlayAnsiFile, ShowsWhatVorlixAnsiPlayShows) {
  const std::string hand_made =
      "\x1b[1;37;44mblue\x1b[0;5;33;41m blink \x1b[m plain\r\n\ttab\x1b[s\x1b[20;70Hfar"
      "\x1b[u back\x08X\x1b[3A\x1b[44m\x1b[K\x1b[25;80H\x1b[1;36mZ\nend";
  const std::vector<std::pair<const char*, std::string>> files = {
      {"hand-made", hand_made},
      {"ansilove.js/ELM.ANS",
       vorlix::testing::read_file(std::string(VORLIX_ART_DIR) + "/ansilove.js/ELM.ANS")},
  };
  for (const auto& [name, art] : files) {
    for (const char* before : {"", "\\n\\n   cursor here: "}) {
      SCOPED_TRACE(std::string(name) + (*before != '\0' ? ", after a text" : ""));
      TempDir dir;
      dir.write("art.ans", art);
      const std::string script = std::string("printf '") + before + "'; exec \"$@\"";
      const Pane c_pane = run_in_pane({"sh", "-c", script, "sh", VORLIX_PLAY_ART, "art.ans"}, dir);
      const Pane tool_pane =
          run_in_pane({"sh", "-c", script, "sh", vorlix::testing::program_path("vorlix-ansi"),
                       "play", "art.ans"},
                      dir);
      EXPECT_EQ(c_pane.status, 0);
      EXPECT_EQ(tool_pane.status, 0);
      EXPECT_TRUE(same_panes(c_pane.screen, tool_pane.screen));
    }
  }
}

// Not a byte reaches the terminal: text written after the call keeps the
// colour set before it, and the hidden cursor stays hidden.
TEST(PlayAnsiFile, AFileThatCannotBeOpenedLeavesThePaneAlone) {
  TempDir dir;
  const Pane pane = run_in_pane({"sh", "-c",
                                 "printf '\\033[?25l\\033[31mbefore'; \"$0\" missing.ans; "
                                 "status=$?; printf after; exit $status",
                                 VORLIX_PLAY_ART},
                                dir);
  EXPECT_EQ(pane.status, 1);
  EXPECT_EQ(pane.screen.text(1).substr(0, 12), "beforeafter ");
  EXPECT_EQ(pane.screen.cell(7, 1).fg, 4);  // red, as set before the call
  EXPECT_EQ(pane.screen.cursor_x(), 12);
  EXPECT_FALSE(pane.screen.cursor_visible());
}

}  // namespace
