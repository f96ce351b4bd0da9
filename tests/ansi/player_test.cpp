// The console player on the console model (a Terminal that draws nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/console_player.h"
#include "ansi_test_util.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace vorlix::ansi {
namespace {

using test_util::bytes_of;
using test_util::written_rows;

// A cell, column and row counted from 1, and the attribute byte expected there. The high half
// holds the background and the low half the foreground: 0x17 is light gray on blue.
struct AttrAt {
  int x, y;
  std::uint8_t attr;
};

// One input played on a fresh console, and the state it must leave. The rows are compared with
// trailing blanks cut, so a cell cleared in colour looks the same as one never touched; attrs is
// there to tell the two apart.
struct PlayCase {
  const char* name;
  std::string input;
  int x, y;                        // the cursor afterwards
  std::uint8_t attr;               // the console's attribute afterwards
  std::vector<std::string> rows;   // what is written, trailing blanks cut
  std::vector<AttrAt> attrs = {};  // cells whose attribute matters
};

// Exactly one row of an 80-column screen, so that the next character written must land in column 1
// of the row below.
const std::string k80x(80, 'x');

// Written rows with text on row y (from 1) and nothing above it.
std::vector<std::string> on_row(int y, std::string text) {
  // The y - 1 empty strings stand for the blank rows above: on_row(24, ...) gives 23 of them and
  // then the text.
  std::vector<std::string> rows(static_cast<std::size_t>(y - 1));
  rows.push_back(std::move(text));
  return rows;
}

// An 80 x 25 console, blank in attribute 7, cursor at the top left.
// clang-format off
const std::vector<PlayCase> kPlayCases = {
    {"an empty file shows nothing", "", 1, 1, 7, {}},
    {"CR LF starts each line at column 1", "ab\r\ncd", 3, 2, 7, {"ab", "cd"}},
    {"a bare LF goes down in the same column", "ab\ncd", 5, 2, 7, {"ab", "  cd"}},
    {"backspace moves left and erases nothing", "ab\bc", 3, 1, 7, {"ac"}},
    {"backspace in column 1 stays", "\bz", 2, 1, 7, {"z"}},
    {"the bell draws nothing", "a\ab", 3, 1, 7, {"ab"}},
    {"tab and byte 26 are glyphs, reading goes on", "a\t\032b", 5, 1, 7, {"a\t\032b"}},
    {"past the right edge to the next row", k80x + "y", 2, 2, 7, {k80x, "y"}},
    {"ESC[2J clears the screen and homes", "xyz\r\nabc\x1b[2J", 1, 1, 7, {}},
    {"ESC[J clears the screen", "xyz\x1b[J", 1, 1, 7, {}},
    {"ESC[0J clears the screen", "xyz\x1b[0J", 1, 1, 7, {}},
    {"ESC[1J clears the whole screen too", "xyz\x1b[1J", 1, 1, 7, {}},
    {"ESC[2J in the current attribute", "\x1b[44m\x1b[2J", 1, 1, 0x17, {},
     {{1, 1, 0x17}, {80, 25, 0x17}}},
    {"ESC[K clears to the end of the line", "abcdef\x1b[3D\x1b[44m\x1b[K", 4, 1, 0x17, {"abc"},
     {{3, 1, 0x07}, {4, 1, 0x17}, {80, 1, 0x17}, {1, 2, 0x07}}},
    {"ESC[5A on row 3 stops at row 1", "\x1b[3;4H\x1b[5A", 4, 1, 7, {}},
    {"ESC[A moves up one row", "\x1b[3;4H\x1b[A", 4, 2, 7, {}},
    {"ESC[0A does not move", "\x1b[3;4H\x1b[0A", 4, 3, 7, {}},
    {"ESC[99C stops at the last column", "\x1b[3;4H\x1b[99C", 80, 3, 7, {}},
    {"ESC[99B stops at the last row", "\x1b[3;4H\x1b[99B", 4, 25, 7, {}},
    {"ESC[9D stops at column 1", "\x1b[3;4H\x1b[9D", 1, 3, 7, {}},
    {"ESC[2B ESC[3C", "\x1b[2B\x1b[3C", 4, 3, 7, {}},
    {"ESC[10;20H is column 20, row 10", "\x1b[10;20H", 20, 10, 7, {}},
    {"ESC[H homes", "\x1b[5;9H\x1b[H", 1, 1, 7, {}},
    {"ESC[7H keeps the column", "\x1b[5;9H\x1b[7H", 9, 7, 7, {}},
    {"ESC[;5H names row 0: the cursor stays", "\x1b[5;9H\x1b[;5H", 9, 5, 7, {}},
    {"ESC[26;1H is below the screen: stays", "\x1b[5;9H\x1b[26;1H", 9, 5, 7, {}},
    {"ESC[1;81H is right of the screen: stays", "\x1b[5;9H\x1b[1;81H", 9, 5, 7, {}},
    {"ESC[257;1H is not row 1", "\x1b[5;9H\x1b[257;1H", 9, 5, 7, {}},
    {"ESC[-2A moves down", "\x1b[5;9H\x1b[-2A", 9, 7, 7, {}},
    {"ESC[-3C moves back", "\x1b[5;9H\x1b[-3C", 6, 5, 7, {}},
    {"ESC[-30B leaves the screen: stays", "\x1b[5;9H\x1b[-30B", 9, 5, 7, {}},
    {"ESC[s and ESC[u", "\x1b[5;9H\x1b[s\x1b[H\x1b[u", 9, 5, 7, {}},
    {"ESC[u before any ESC[s leaves the cursor", "\x1b[5;9H\x1b[u", 9, 5, 7, {}},
    {"ESC[1;31m is light red", "\x1b[1;31m", 1, 1, 12, {}},
    {"ESC[31;1m is light red", "\x1b[31;1m", 1, 1, 12, {}},
    {"ESC[1m then ESC[30m is dark gray", "\x1b[1m\x1b[30m", 1, 1, 8, {}},
    {"a foreground keeps the background", "\x1b[44m\x1b[1;31m", 1, 1, 0x1C, {}},
    {"ESC[m resets", "\x1b[1;33;44m\x1b[m", 1, 1, 7, {}},
    {"ESC[0m resets", "\x1b[1;33;44m\x1b[0m", 1, 1, 7, {}},
    {"ESC[1;m resets: its empty field is 0", "\x1b[33;44m\x1b[1;m", 1, 1, 7, {}},
    {"ESC[5;44m blinks on blue, keeps the foreground", "\x1b[32m\x1b[5;44m", 1, 1, 0x92, {}},
    {"text takes the attribute at once", "\x1b[1;31mA\x1b[0mB", 3, 1, 7, {"AB"},
     {{1, 1, 12}, {2, 1, 7}}},
    {"ESC ESC [2J shows [2J", "\x1b\x1b[2J", 4, 1, 7, {"[2J"}},
    {"ESC[2j and ESC[5;10f do nothing", "ab\x1b[2j\x1b[5;10f", 3, 1, 7, {"ab"}},
    {"63 bytes without a letter, then text", "\x1b[" + std::string(63, '1') + "xy", 3, 1, 7,
     {"xy"}},
    {"a sequence cut off by the end does nothing", "ab\x1b[2", 3, 1, 7, {"ab"}},
    {"writing the bottom-right cell scrolls at once", "\x1b[44m\x1b[25;80Hz", 1, 25, 0x17,
     on_row(24, std::string(79, ' ') + "z"),
     {{80, 24, 0x17}, {1, 25, 0x17}, {80, 25, 0x17}, {1, 24, 0x07}}},
};
// clang-format on

console::Screen play(std::string_view input, console::Console& con) {
  // Only expected, not asserted, so the screen is still returned and compared after a failure. It
  // is returned by value: a later play on the same console does not change it.
  EXPECT_EQ(play_ansi_bytes(bytes_of(input), con), kArtDone);
  return con.screen();
}

// GoogleTest builds this anew for each TEST_F, but the consoles made within one test share the
// terminal and the clock.
class PlayerTest : public ::testing::Test {
 protected:
  console::Terminal terminal;  // draws nothing
  vorlix::testing::FakeClock clock;
};

TEST_F(PlayerTest, Cases) {
  for (const auto& c : kPlayCases) {
    // A new console for each case, so that no cursor, colour or saved position carries over from
    // the case before.
    console::Console con({80, 25}, terminal, clock);
    const console::Screen s = play(c.input, con);
    EXPECT_EQ(s.x, c.x) << c.name;
    EXPECT_EQ(s.y, c.y) << c.name;
    EXPECT_EQ(s.attr, c.attr) << c.name;
    EXPECT_EQ(written_rows(s), c.rows) << c.name;
    // In the ESC[K case, for example, abcdef leaves the cursor in column 7 and ESC[3D takes it
    // back to column 4. The erase then colours columns 4 to 80 with 0x17, while column 3 keeps
    // 0x07 and row 2 is not touched.
    for (const auto& a : c.attrs)
      EXPECT_EQ(s.at(a.x, a.y).attr, a.attr) << c.name << " at " << a.x << "," << a.y;
    // Playing must not wait on the clock. The clock is shared by the whole loop, so one pause
    // would be reported for its own case and for each case after it; the first one named is the
    // cause.
    EXPECT_TRUE(clock.pauses.empty()) << c.name;
  }
}

TEST_F(PlayerTest, StartsFromTheConsoleAsItIs) {
  console::Console con({80, 25}, terminal, clock, 10, 3);
  con.set_attribute(0x1E);
  con.print("old");
  // Back to the start of the word, so that the x replaces the o of old in column 10 and the l in
  // column 11 shows whether the player cleared anything.
  con.go_to(10, 3);
  play("x\x1b[1C", con);
  EXPECT_EQ(con.screen().at(10, 3), (console::Cell{'x', 0x1E}));
  EXPECT_EQ(con.screen().at(11, 3).ch, 'l');  // the rest stays as it was
  // Writing x moves the cursor from column 10 to 11, and ESC[1C moves it on to 12.
  EXPECT_EQ(con.where_x(), 12);
  EXPECT_EQ(con.attribute(), 0x1E);  // nothing restored at the end
}

TEST_F(PlayerTest, ClampsMovementsToASmallScreen) {
  console::Console con({5, 3}, terminal, clock);
  // The limits must come from the console's own size: 80 x 25 would let the cursor go far past
  // column 5 and row 3.
  play("\x1b[99B\x1b[99C", con);
  EXPECT_EQ(con.where_x(), 5);
  EXPECT_EQ(con.where_y(), 3);
  // Movements are clamped, but positions off the screen are ignored. The first has a good row and
  // a column one too far, the second a good column and a row one too far. Had the second been
  // clamped, the cursor would be in column 1.
  play("\x1b[3;6H\x1b[4;1H", con);  // both off this screen
  EXPECT_EQ(con.where_x(), 5);
  EXPECT_EQ(con.where_y(), 3);
}

TEST_F(PlayerTest, PlaysAFileAsItsBytes) {
  vorlix::testing::TempDir dir;
  // The clear homes the cursor, and each repeat then places it itself, saves it on row 13, moves
  // up and restores it. The art therefore stays in place and does not scroll, however many repeats
  // the loop adds.
  std::string art = "\x1b[2J\x1b[1;33;44m";
  // Large enough to be read in several pieces, with sequences across them.
  while (art.size() < 3 * kReadChunk) art += "\x1b[12;34H\x1b[0;1;31mHello\r\n\x1b[s\x1b[5A\x1b[u";
  const std::string path = dir.write("art.ans", art);
  console::Console from_file({80, 25}, terminal, clock);
  EXPECT_EQ(play_ansi_file(path.c_str(), from_file), kArtDone);
  console::Console from_bytes({80, 25}, terminal, clock);
  // The bytes go in as one span, so a difference between the two screens comes from the reading of
  // the file in pieces.
  play(art, from_bytes);
  EXPECT_EQ(from_file.screen(), from_bytes.screen());
}

TEST_F(PlayerTest, AFileThatCannotBeOpenedLeavesTheConsoleUntouched) {
  vorlix::testing::TempDir dir;
  console::Console con({80, 25}, terminal, clock, 7, 4);
  con.set_attribute(0x1F);
  con.print("keep");
  // Taken after a text, a colour and a cursor away from the corner, so that a player that clears,
  // homes or resets before it opens the file is noticed.
  const console::Screen before = con.screen();
  EXPECT_EQ(play_ansi_file(dir.file("missing.ans").c_str(), con), kArtCannotOpen);
  // On Linux a directory can be opened for reading and only the read fails, yet it must be told as
  // a file that cannot be opened, not as a read error.
  EXPECT_EQ(play_ansi_file(dir.path().c_str(), con), kArtCannotOpen);  // a directory
  EXPECT_EQ(play_ansi_file(nullptr, con), kArtCannotOpen);
  EXPECT_EQ(con.screen(), before);
}

// /proc/self/mem opens, and reading it from offset 0 fails with EIO: a
// real read error after a successful open.
TEST_F(PlayerTest, AReadErrorEndsTheReading) {
  console::Console con({80, 25}, terminal, clock);
  const console::Screen before = con.screen();
  // Kept in a variable because the outcome depends on the system: where the open is refused the
  // test is skipped, which also leaves the function.
  const std::uint8_t result = play_ansi_file("/proc/self/mem", con);
  if (result == kArtCannotOpen) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(result, kArtReadError);
  // The very first read fails, so no byte reaches the console and it must be as it was when new.
  EXPECT_EQ(con.screen(), before);
}

}  // namespace
}  // namespace vorlix::ansi
