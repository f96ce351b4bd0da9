// The real art of tests/data/ansi-art through both interpreters, and where
// the two must draw the same picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ansi/cell_renderer.h"
#include "ansi/console_player.h"
#include "ansi_test_util.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace vorlix::ansi {
namespace {

using test_util::bytes_of;
using test_util::Picture;
using test_util::render;
using test_util::render_in_pieces;

// The files the manifest lists, relative to the art folder.
std::vector<std::string> art_files() {
  std::ifstream manifest(std::string(VORLIX_ART_DIR) + "/manifest.tsv");
  std::vector<std::string> files;
  std::string line;
  std::getline(manifest, line);  // the header
  while (std::getline(manifest, line))
    if (!line.empty()) files.push_back(line.substr(0, line.find('\t')));
  return files;
}

std::string art_path(const std::string& file) {
  return std::string(VORLIX_ART_DIR) + "/" + file;
}

// Counts what the player does that the renderer does otherwise.
class CountingTerminal final : public console::Terminal {
 public:
  void scroll_up(std::uint8_t) override { ++scrolls; }
  void bell() override { ++bells; }
  int scrolls = 0;
  int bells = 0;
};

TEST(Art, ManifestListsTheFiles) {
  EXPECT_EQ(art_files().size(), 67U);
}

TEST(Art, EveryFileRendersAt80x25And80x200) {
  for (const auto& file : art_files()) {
    const std::string path = art_path(file);
    const std::string bytes = vorlix::testing::read_file(path);
    for (const int height : {25, 200}) {
      std::vector<std::uint8_t> cells(2 * 80 * static_cast<std::size_t>(height));
      ASSERT_EQ(
          render_ansi_to_buffer(path.c_str(), cells.data(), 80, static_cast<std::uint8_t>(height)),
          kArtDone)
          << file;
      // Read in pieces or whole, the picture is the same: in pieces of a
      // file read, whole, a byte at a time, and cut at odd places.
      EXPECT_EQ(cells, render(bytes, 80, height).cells) << file << " at height " << height;
      EXPECT_EQ(cells, render_in_pieces(bytes, 80, height, height == 25 ? 1 : 13).cells)
          << file << " at height " << height;
    }
  }
}

TEST(Art, EveryFilePlaysOnAConsole) {
  console::Terminal terminal;
  vorlix::testing::FakeClock clock;
  for (const auto& file : art_files()) {
    const std::string path = art_path(file);
    console::Console from_file({80, 25}, terminal, clock);
    ASSERT_EQ(play_ansi_file(path.c_str(), from_file), kArtDone) << file;
    console::Console from_bytes({80, 25}, terminal, clock);
    play_ansi_bytes(bytes_of(vorlix::testing::read_file(path)), from_bytes);
    EXPECT_EQ(from_file.screen(), from_bytes.screen()) << file;
  }
}

// The player on a fresh 80 x 25 console starts as the renderer does (every
// cell a blank in attribute 7, the cursor at the top left, attribute 7),
// and both read the same sequences with the same tables. Their pictures
// must be the same unless the input reaches one of their differences:
//   - a scroll (LF on the last row, or a write into the bottom-right
//     cell): the player's new row is blank, the renderer's repeats;
//   - byte 7 as text: a bell for the player, a stored character for the
//     renderer;
//   - ESC[u before any ESC[s: the player stays, the renderer goes home;
//   - a position off the screen (ESC[;5H, ESC[30H, a negative count past
//     an edge): the player stays, the renderer clamps.
Picture played(std::string_view input, CountingTerminal& terminal) {
  vorlix::testing::FakeClock clock;
  console::Console con({80, 25}, terminal, clock);
  play_ansi_bytes(bytes_of(input), con);
  Picture p{80, 25, {}};
  for (const console::Cell c : con.screen().cells) {
    p.cells.push_back(c.ch);
    p.cells.push_back(c.attr);
  }
  return p;
}

// These files stay inside one screen and use none of the differences: the
// player neither scrolls nor rings, no ESC[u comes before an ESC[s and no
// position leaves the screen. (Other files that do not scroll, such as
// ELM.ANS, INN.ANS and XTC2.ANS, place the cursor with ESC[;nH: row 0.)
TEST(Art, FilesWithinOneScreenLookTheSameInBoth) {
  const char* const files[] = {
      "ansilove/bs-ansilove.ans",
      "moebius/controlcharacters.ans",
      "moebius/numpad_mappings.ans",
      "pablodraw/us-pablo.ans",
  };
  for (const char* file : files) {
    const std::string bytes = vorlix::testing::read_file(art_path(file));
    CountingTerminal terminal;
    const Picture player = played(bytes, terminal);
    ASSERT_EQ(terminal.scrolls, 0) << file;
    ASSERT_EQ(terminal.bells, 0) << file;
    EXPECT_EQ(player.rows(), render(bytes, 80, 25).rows()) << file;
    EXPECT_EQ(player.cells, render(bytes, 80, 25).cells) << file;
  }
}

TEST(Art, HandMadeInputsAgreeWhereNoDifferenceIsReached) {
  const std::vector<std::string> inputs = {
      "plain\r\ntext\r\n\r\nlines",
      "bare\nline\nfeeds\b\bback",
      "\x1b[1;33;44mcolour\x1b[0;5;31m on \x1b[m\x1b[47mgray",
      "\x1b[2;3Hx\x1b[5A\x1b[99B\x1b[99C\x1b[9Dy\x1b[4;1H\x1b[3C\x1b[0Az",
      "\x1b[10;20Hab\x1b[sc\x1b[1;1H\x1b[ud\x1b[7He",
      "\x1b[44mabcdef\x1b[3D\x1b[K\x1b[1;37m\x1b[2Jcleared\x1b[J\x1b[0J!",
      "\t\x1a\x1b\x1b[2J\x1b[2j\x1b[5;10f\x1bXmore",
      "\x1b[24;1H\x1b[1;32mlast but one row, to its end " + std::string(50, '=') + "|",
  };
  for (const std::string& input : inputs) {
    CountingTerminal terminal;
    EXPECT_EQ(played(input, terminal).cells, render(input, 80, 25).cells) << input;
    EXPECT_EQ(terminal.scrolls, 0) << input;
  }
}

TEST(Art, HandMadeInputsDifferWhereTheDifferencesSayTheyDo) {
  const std::vector<std::string> inputs = {
      "\x1b[25;1Hbottom\n",    // LF on the last row scrolls
      "\x1b[25;80Hx",          // the bottom-right cell scrolls
      "a\ab",                  // byte 7
      "\x1b[5;5H\x1b[ux",      // ESC[u before ESC[s
      "\x1b[5;5H\x1b[;9Hx",    // row 0
      "\x1b[5;5H\x1b[30;1Hx",  // below the screen
      "\x1b[5;5H\x1b[-30Ax",   // a negative count past the bottom
  };
  for (const std::string& input : inputs) {
    CountingTerminal terminal;
    EXPECT_NE(played(input, terminal).cells, render(input, 80, 25).cells) << input;
  }
}

}  // namespace
}  // namespace vorlix::ansi
