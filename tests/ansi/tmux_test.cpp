// vorlix-ansi on a real terminal: the program runs in a tmux pane, and the
// pane must show exactly what the console model shows after the same file
// (cells, colours, blink, cursor), and for render exactly the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/console_player.h"
#include "ansi_test_util.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::ansi {
namespace {

using vorlix::testing::as_terminal_shows;
using vorlix::testing::describe_differences;
using vorlix::testing::dump;
using vorlix::testing::TmuxOptions;
using vorlix::testing::TmuxSession;

constexpr int kWidth = 80;
constexpr int kHeight = 25;

::testing::AssertionResult pane_shows(const console::Screen& pane, const console::Screen& model) {
  const console::Screen want = as_terminal_shows(model);
  if (pane == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe_differences(pane, want) << "pane:\n"
                                       << dump(pane) << "model:\n"
                                       << dump(want);
}

// The console model after playing bytes on a fresh pane-sized screen: what
// the program's own console holds when it starts in the pane's top left.
console::Screen model_after(const std::string& bytes) {
  console::Terminal nothing;
  vorlix::testing::FakeClock clock;
  console::Console con({kWidth, kHeight}, nothing, clock);
  play_ansi_bytes(test_util::bytes_of(bytes), con);
  return con.screen();
}

struct PlayedFile {
  const char* name;
  std::string bytes;
};

// Hand-made art reaching every command and control byte, and real files:
// within one screen, with ESC[;nH positions, and scrolling many times.
std::vector<PlayedFile> played_files() {
  std::vector<PlayedFile> files = {
      {"every command",
       "\x1b[1;37;44m\x1b[2J\x1b[5;10Hblue\x1b[0;5;33;41m blink \x1b[m plain\r\n"
       "\ttab\x1a\x1b[s\x1b[20;70Hfar\x1b[u back\x08\x08X\x07\x1b[3A\x1b[4Cup\x1b[2B\x1b[9Ddown"
       "\x1b[44m\x1b[K\x1b[12;1H\x1b[1;32m" +
           std::string(85, '=') +
           "\x1b[;30Hrow0\x1b[99;1Hoff\x1b[25;1H\x1b[47m\x1b[30mlast\nfeed\x1b[31mend"},
      {"the bottom-right cell", "\x1b[2J\x1b[25;80H\x1b[1;36mZ"},
  };
  for (const char* file :
       {"ansilove/bs-ansilove.ans", "ansilove.js/ELM.ANS", "moebius/controlcharacters.ans",
        "ansilove.js/avg-pitt.ans", "moebius/acknowledgements.ans", "icy_tools/k1-bombq.ans"}) {
    files.push_back({file, vorlix::testing::read_file(std::string(VORLIX_ART_DIR) + "/" + file)});
  }
  return files;
}

class PlayInTmux : public ::testing::TestWithParam<int> {};

TEST_P(PlayInTmux, PaneShowsTheConsoleModel) {
  const PlayedFile file = played_files()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(file.name);
  vorlix::testing::TempDir dir;
  dir.write("art.ans", file.bytes);
  TmuxOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.cwd = dir.path().string();
  TmuxSession tmux({vorlix::testing::program_path("vorlix-ansi"), "play", "art.ans"}, options);
  ASSERT_EQ(tmux.wait_for_exit(), 0);
  const vorlix::testing::VtermScreen pane = tmux.capture();
  EXPECT_TRUE(pane_shows(pane.to_screen(), model_after(file.bytes)));
  EXPECT_TRUE(pane.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Files, PlayInTmux,
                         ::testing::Range(0, static_cast<int>(played_files().size())));

TEST(PlayInTmux, AFileThatCannotBeOpenedLeavesThePaneAlone) {
  vorlix::testing::TempDir dir;
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux({"sh", "-c", "printf 'before'; \"$0\" play missing.ans 2>/dev/null",
                    vorlix::testing::program_path("vorlix-ansi")},
                   options);
  ASSERT_EQ(tmux.wait_for_exit(), 1);
  const vorlix::testing::VtermScreen pane = tmux.capture();
  EXPECT_EQ(pane.text(1).substr(0, 7), "before ");
  EXPECT_EQ(pane.cursor_x(), 7);
  EXPECT_EQ(pane.cursor_y(), 1);
}

// render draws the buffer from the cursor's line, one row a line: the
// pane's first rows are the buffer's, cell for cell, in its colours. The
// art is 26 rows tall, so below the picture stands what was cut off.
TEST(RenderInTmux, PaneShowsTheBuffer) {
  const std::string art =
      vorlix::testing::read_file(std::string(VORLIX_ART_DIR) + "/ansilove.js/mi-google.ans");
  constexpr int kRows = 20;
  // render draws the art without its SAUCE record, the file's last 128
  // bytes (no comment block, no end-of-file byte before it).
  ASSERT_EQ(art.compare(art.size() - 128, 7, "SAUCE00"), 0);
  const test_util::Picture picture =
      test_util::render(art.substr(0, art.size() - 128), kWidth, kRows);
  vorlix::testing::TempDir dir;
  dir.write("art.ans", art);
  TmuxOptions options;
  options.cwd = dir.path().string();
  TmuxSession tmux({vorlix::testing::program_path("vorlix-ansi"), "render", "art.ans", "--height",
                    std::to_string(kRows)},
                   options);
  ASSERT_EQ(tmux.wait_for_exit(), 0);

  console::Screen want;
  want.width = kWidth;
  want.height = kHeight;
  want.cells.assign(kWidth * kHeight, console::Cell{});
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kWidth; ++c)
      want.cells[static_cast<std::size_t>(r * kWidth + c)] = {picture.ch(c, r), picture.attr(c, r)};
  const std::string told =
      "vorlix-ansi: art.ans: the art is taller than 20 rows: its first 6 rows scrolled off the "
      "top (--height auto draws it whole)";
  for (std::size_t i = 0; i < told.size(); ++i)
    want.cells[kRows * kWidth + i] = {static_cast<std::uint8_t>(told[i]), 0x07};
  want.x = 1;  // after the line breaks of the last row and of the message
  want.y = kRows + 1 + static_cast<int>((told.size() + kWidth - 1) / kWidth);
  EXPECT_TRUE(pane_shows(tmux.capture().to_screen(), want));
}

}  // namespace
}  // namespace vorlix::ansi
