// The cell-buffer renderer: pictures of small buffers, cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ansi/cell_renderer.h"
#include "ansi_test_util.h"
#include "support/temp_dir.h"

namespace vorlix::ansi {
namespace {

using test_util::bytes_of;
using test_util::Picture;
using test_util::render;
using test_util::render_in_pieces;

// One expected attribute, with the column before the row, in the order that Picture::attr takes
// them: {3, 1, 7} means attribute 7 in the fourth cell of the second row.
struct AttrAt {
  int col, row;  // from 0
  std::uint8_t attr;
};

// One input, the size of the buffer it is drawn into and the picture it must leave. The rows are
// compared whole, so a case needs height strings of width characters each, trailing blanks
// included.
struct RenderCase {
  const char* name;
  // A std::string rather than a C string, so that a case can hold a NUL byte by giving its length.
  std::string input;
  int width, height;
  std::vector<std::string> rows;  // every row, "." for a blank
  // Cells not listed here have their attribute unchecked, so a case about text or cursor movement
  // can leave this out.
  std::vector<AttrAt> attrs = {};
};

// One byte more than a sequence holds as parameters. The reader takes 62 of the digits as
// parameters and the 63rd as the final byte; "1" names no command, so nothing is drawn and the
// text after it starts at the top left.
const std::string k63(63, '1');

// The rows of a width x height picture with a "*" at col, row.
std::vector<std::string> marked(int width, int height, int col, int row) {
  // Size and place are both given horizontal first and the place counts from 0, while a position
  // sequence gives the row first and counts from 1. ESC[10;20H is therefore marked(21, 10, 19, 9).
  std::vector<std::string> rows(static_cast<std::size_t>(height),
                                std::string(static_cast<std::size_t>(width), '.'));
  // The indexes are not range-checked, so col must be below width and row below height.
  rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '*';
  return rows;
}

// clang-format off
const std::vector<RenderCase> kRenderCases = {
    {"an empty file leaves blanks", "", 4, 2, {"....", "...."}, {{0, 0, 7}, {3, 1, 7}}},
    {"CR returns to column 0, LF keeps the column", "ab\r\ncd\nef", 6, 3,
     {"ab....", "cd....", "..ef.."}},
    {"a full row wraps by itself, so CR LF skips a row", "abcd\r\nef", 4, 3,
     {"abcd", "....", "ef.."}},
    {"writing the bottom-right cell scrolls at once", "abcdefgh", 4, 2, {"efgh", "efgh"}},
    {"after that scroll the cursor is at column 0 of the last row", "abcdefghZ", 4, 2,
     {"efgh", "Zfgh"}},
    {"LF on the last row scrolls and keeps the column", "ab\r\ncd\nX", 4, 2, {"cd..", "cdX."}},
    {"a one-row buffer keeps its row when it scrolls", "abcdefg", 3, 1, {"gef"}},
    {"a one-cell buffer holds the last byte", "abc\ndef", 1, 1, {"f"}},
    {"backspace at column 0 does nothing", "\bA", 3, 1, {"A.."}},
    {"backspace never erases", "AB\bC", 3, 1, {"AC."}},
    {"bytes 7, 9, 0 and 26 are stored", std::string("\x1b[32m\x07\t\0\x1a", 9), 4, 1,
     {std::string("\x07\t\0\x1a", 4)}, {{0, 0, 2}, {1, 0, 2}, {3, 0, 2}}},
    {"ESC[2J fills with blanks in the current attribute and homes",
     "abc\x1b[1;37;44m\x1b[2JQ", 3, 2, {"Q..", "..."}, {{0, 0, 0x1F}, {2, 1, 0x1F}}},
    {"ESC[J ignores its parameter", "abc\x1b[1J", 3, 1, {"..."}},
    {"ESC[K blanks from the cursor, which stays", "abcdefg\x1b[2D\x1b[44m\x1b[K!", 8, 1,
     {"abcde!.."}, {{4, 0, 7}, {5, 0, 0x17}, {7, 0, 0x17}}},
    {"colours change only later cells", "a\x1b[31mb", 3, 1, {"ab."},
     {{0, 0, 7}, {1, 0, 4}, {2, 0, 7}}},
    {"ESC[1;31m is light red", "\x1b[1;31mx", 2, 1, {"x."}, {{0, 0, 12}}},
    {"ESC[10;20H is row 9, column 19", "\x1b[10;20H*", 21, 10, marked(21, 10, 19, 9)},
    {"ESC[3H keeps the column", "\x1b[1;3H\x1b[3H*", 4, 3, {"....", "....", "..*."}},
    {"ESC[H homes", "\x1b[2;2H\x1b[H*", 3, 2, {"*..", "..."}},
    {"ESC[99B goes to the last row", "\x1b[1;2H\x1b[99B*", 3, 3, {"...", "...", ".*."}},
    {"ESC[99C goes to the last column", "\x1b[99C*", 3, 2, {"..*", "..."}},
    {"ESC[99A goes to row 0", "\x1b[3;2H\x1b[99A*", 3, 3, {".*.", "...", "..."}},
    {"ESC[99D goes to column 0", "\x1b[2;3H\x1b[99D*", 3, 2, {"...", "*.."}},
    {"ESC[A with no count moves one row", "\x1b[3;2H\x1b[A*", 3, 3, {"...", ".*.", "..."}},
    {"ESC[0C does not move", "\x1b[1;2H\x1b[0C*", 3, 1, {".*."}},
    {"ESC[s and ESC[u", "\x1b[2;3H\x1b[s\x1b[H\x1b[u*", 4, 2, {"....", "..*."}},
    {"ESC[u before any ESC[s goes to the top left", "\x1b[2;3H\x1b[u*", 3, 2, {"*..", "..."}},
    {"ESC[;3H: row 0 is clamped to the top row", "\x1b[2;1H\x1b[;3H*", 3, 2, {"..*", "..."}},
    {"ESC[0;0H is the top left", "\x1b[2;2H\x1b[0;0H*", 3, 2, {"*..", "..."}},
    {"ESC[-5;-5H is the top left", "\x1b[2;2H\x1b[-5;-5H*", 3, 2, {"*..", "..."}},
    {"a row below the buffer is clamped to the last row", "\x1b[99;2H*", 3, 2,
     {"...", ".*."}},
    {"a column right of the buffer is clamped to the last column", "\x1b[1;99H*", 3, 2,
     {"..*", "..."}},
    {"positions are not taken modulo 256", "\x1b[257;2H*", 3, 2, {"...", ".*."}},
    {"ESC[-1A moves down", "\x1b[2;2H\x1b[-1A*", 3, 3, {"...", "...", ".*."}},
    {"ESC[-9B is clamped at row 0", "\x1b[3;2H\x1b[-9B*", 3, 3, {".*.", "...", "..."}},
    {"ESC[-9C is clamped at column 0", "\x1b[1;3H\x1b[-9C*", 3, 1, {"*.."}},
    {"ESC[-9D is clamped at the last column", "\x1b[-9D*", 3, 2, {"..*", "..."}},
    {"a huge count down is clamped", "\x1b[32767B*", 2, 3, {"..", "..", "*."}},
    {"a huge count forward is clamped", "\x1b[32767C*", 2, 2, {".*", ".."}},
    {"ESC ESC [2J shows [2J", "\x1b\x1b[2J", 4, 1, {"[2J."}},
    {"ESC[2j and ESC[5;10f do nothing", "ab\x1b[2j\x1b[5;10f", 4, 1, {"ab.."}},
    {"63 bytes without a letter, then text", "\x1b[" + k63 + "xy", 4, 1, {"xy.."}},
    {"a sequence cut off by the end does nothing", "ab\x1b[2", 4, 1, {"ab.."}},
    {"a short run keeps the cells after it", "0123456789\rab\x1b[2Ccd\x1b[1Ce", 12, 1,
     {"ab23cd6e89.."}},
    {"a control byte inside a long run is stored", "abc\x07" "defghij", 12, 1,
     {"abc\x07" "defghij."}},
    {"a long run wraps at the row's end", "\x1b[1;5Habcdefghijkl", 8, 3,
     {"....abcd", "efghijkl", "........"}},
    {"colour texts that differ in one digit", "\x1b[31mA\x1b[32mB\x1b[1;34mC\x1b[1;35mD", 4, 1,
     {"ABCD"}, {{0, 0, 0x04}, {1, 0, 0x02}, {2, 0, 0x09}, {3, 0, 0x0D}}},
    {"long colour sequences and short ones", "\x1b[0;1;5;31;44mA\x1b[0;32mB\x1b[mC", 4, 1,
     {"ABC."}, {{0, 0, 0x9C}, {1, 0, 0x02}, {2, 0, 0x07}}},
};
// clang-format on

std::vector<std::string> dotted(std::vector<std::string> rows) {
  // A blank cell and a written space both come out as a dot, so the expected rows cannot tell them
  // apart; only an attribute check could. Other bytes, NUL included, pass through unchanged.
  for (auto& r : rows) std::replace(r.begin(), r.end(), ' ', '.');
  return rows;
}

// Draws each case twice: whole, checked against the expected rows and attributes, and one byte per
// feed, checked against the first picture in characters and attributes alike.
TEST(Renderer, Cases) {
  for (const auto& c : kRenderCases) {
    const Picture p = render(c.input, c.width, c.height);
    EXPECT_EQ(dotted(p.rows()), c.rows) << c.name;
    for (const auto& a : c.attrs)
      EXPECT_EQ(p.attr(a.col, a.row), a.attr) << c.name << " at " << a.col << "," << a.row;
    // Whole, long text runs and short sequences are handled eight bytes at
    // a time; a byte at a time they take the other paths.
    EXPECT_EQ(render_in_pieces(c.input, c.width, c.height, 1).cells, p.cells) << c.name;
  }
}

// Long input is walked 64 bytes at a time by bit maps, where runs and
// sequences may meet a block's edge anywhere: each case again amid
// sequences that name nothing (ESC[j), moved through every place of a
// block, must give the same cells.
TEST(Renderer, CasesGiveTheSameCellsWhereverBlocksEnd) {
  // The final byte j names no command, so this padding leaves cells, cursor and colour as they
  // were and can stand on either side of a case.
  std::string inert;
  for (int i = 0; i < 40; ++i) inert += "\x1b[j";
  for (const auto& c : kRenderCases) {
    // The reference is the renderer's own picture of the case; the test above is what ties that
    // picture to the expected rows.
    const Picture alone = render(c.input, c.width, c.height);
    for (std::size_t shift = 0; shift < 64; ++shift) {
      // The padding behind must be harmless even after a case that ends inside a sequence. "ab",
      // ESC[2 followed by ESC[j reads as one sequence with the parameters 2, ESC and [ and the
      // final byte j, which still does nothing.
      const std::string input = inert.substr(0, 3 * shift) + c.input + inert;
      EXPECT_EQ(render(input, c.width, c.height).cells, alone.cells)
          << c.name << ", " << 3 * shift << " bytes in";
    }
  }
}

// An 80-cell line followed by CR LF, in the buffer size art is made for.
TEST(Renderer, ExactlyFullLineThenCrLfLeavesTheNextRowUntouched) {
  // The 80th character already moves the cursor to column 0 of row 1. CR changes nothing there and
  // LF goes on to row 2, so row 1 stays blank. Four rows leave room for this without a scroll.
  const std::string line(80, '#');
  const Picture p = render(line + "\r\n" + "next", 80, 4);
  EXPECT_EQ(p.rows()[0], line);
  EXPECT_EQ(p.rows()[1], std::string(80, ' '));
  EXPECT_EQ(p.rows()[2].substr(0, 4), "next");
}

// ESC[1;6H counts from 1, so erasing starts at column 5. ESC[K leaves the cursor there, and the
// "!" then lands on the first erased cell, followed by 74 blanks.
TEST(Renderer, EraseLineAtColumnFiveOfEighty) {
  const Picture p = render(std::string(80, 'x') + "\x1b[1;6H\x1b[44m\x1b[K" + "!", 80, 2);
  EXPECT_EQ(p.rows()[0], "xxxxx!" + std::string(74, ' '));
  // The cell before the cursor keeps its old attribute 7, while the erased ones take the current
  // one, 0x17: background 1 from value 44 over the unchanged foreground 7.
  EXPECT_EQ(p.attr(4, 0), 7);
  EXPECT_EQ(p.attr(6, 0), 0x17);
  EXPECT_EQ(p.attr(79, 0), 0x17);
}

// Many scrolls: the rows come out in order (the ring of rows inside is
// turned back), and a scroll leaves the last row repeating the row above.
TEST(Renderer, ScrollsManyTimesInOrder) {
  // All numbers have three digits, so each one fully overwrites the copy of the previous number
  // that a scroll leaves in the last row. The line break comes before the number, so the input
  // ends with 999 on the last row and no scroll after it.
  std::string input;
  for (int i = 100; i < 1000; ++i) input += "\r\n" + std::to_string(i);
  EXPECT_EQ(dotted(render(input, 6, 7).rows()),
            (std::vector<std::string>{"993...", "994...", "995...", "996...", "997...", "998...",
                                      "999..."}));
  // One more LF scrolls once: 993 leaves at the top and 999 stays in the last row as well as
  // moving up.
  EXPECT_EQ(dotted(render(input + "\n", 6, 7).rows()),
            (std::vector<std::string>{"994...", "995...", "996...", "997...", "998...", "999...",
                                      "999..."}));
}

// The input before the clear scrolls three times: at the LF after b, at the LF after c, and when d
// fills the bottom-right cell. The clear must then home to the visible top row, wherever the ring
// started. X ends at column 1 and LF keeps that column, so y stands at column 1 of the next row.
TEST(Renderer, ClearAfterScrollingStartsAgainAtTheTop) {
  const Picture p = render("a\nb\nc\nd\x1b[2JX\ny", 2, 3);
  EXPECT_EQ(dotted(p.rows()), (std::vector<std::string>{"X.", ".y", ".."}));
}

TEST(Renderer, RefusesAZeroSizeOrAShortBuffer) {
  // Eight bytes hold 2 x 2 cells at two bytes a cell. The 0xAB fill shows whether a refused call
  // wrote anything.
  std::vector<std::uint8_t> cells(8, 0xAB);
  EXPECT_EQ(render_ansi_bytes(bytes_of("x"), cells, 0, 2), kArtBadSize);
  EXPECT_EQ(render_ansi_bytes(bytes_of("x"), cells, 2, 0), kArtBadSize);
  EXPECT_EQ(render_ansi_bytes(bytes_of("x"), cells, 3, 2), kArtBadSize);  // needs 12 bytes
  EXPECT_EQ(render_ansi_to_buffer("/dev/null", cells.data(), 0, 4), kArtBadSize);
  EXPECT_EQ(render_ansi_to_buffer("/dev/null", nullptr, 2, 2), kArtBadSize);
  // This check must come before the accepted call below, which overwrites the fill. That call
  // needs exactly the eight bytes there are.
  EXPECT_EQ(cells, std::vector<std::uint8_t>(8, 0xAB));
  EXPECT_EQ(render_ansi_bytes(bytes_of("x"), cells, 2, 2), kArtDone);
}

// 255 is the largest size an 8-bit dimension can hold. A goes one column left of the bottom-right
// corner, because a write into the corner itself would scroll and move the other marks.
TEST(Renderer, TheLargestBufferTakesEveryCorner) {
  const Picture p = render("\x1b[255;254HA\x1b[1;1HB\x1b[255;1HC", 255, 255);
  EXPECT_EQ(p.ch(253, 254), 'A');
  EXPECT_EQ(p.ch(0, 0), 'B');
  EXPECT_EQ(p.ch(0, 254), 'C');
}

TEST(Renderer, RendersAFileAsItsBytes) {
  vorlix::testing::TempDir dir;
  std::string art = "\x1b[1;33;44m";
  // Several read pieces, sequences across their edges, many scrolls.
  for (int i = 0; art.size() < 3 * kReadChunk; ++i)
    art += "\x1b[0;" + std::to_string(30 + i % 8) + "mline " + std::to_string(i) + "\r\n\x1b[s";
  // The file is at least three read chunks long, so the reader state has to carry over from one
  // piece to the next for the two pictures to agree.
  const std::string path = dir.write("art.ans", art);
  std::vector<std::uint8_t> from_file(2 * 80 * 25);
  EXPECT_EQ(render_ansi_to_buffer(path.c_str(), from_file.data(), 80, 25), kArtDone);
  EXPECT_EQ(from_file, render(art, 80, 25).cells);
}

// A missing file, a directory and a null path all give the same result. The directory counts as
// one that cannot be opened, not as a read error, and the fill must survive all three calls.
TEST(Renderer, AFileThatCannotBeOpenedLeavesTheBufferUntouched) {
  vorlix::testing::TempDir dir;
  std::vector<std::uint8_t> cells(2 * 4 * 2, 0xAB);
  EXPECT_EQ(render_ansi_to_buffer(dir.file("missing.ans").c_str(), cells.data(), 4, 2),
            kArtCannotOpen);
  EXPECT_EQ(render_ansi_to_buffer(dir.path().c_str(), cells.data(), 4, 2), kArtCannotOpen);
  EXPECT_EQ(render_ansi_to_buffer(nullptr, cells.data(), 4, 2), kArtCannotOpen);
  EXPECT_EQ(cells, std::vector<std::uint8_t>(2 * 4 * 2, 0xAB));
}

// Opening /proc/self/mem normally works on Linux, but reading from its start fails, as nothing is
// mapped at address 0. That gives a read error without a special file system.
TEST(Renderer, AReadErrorEndsTheReadingWithABlankPicture) {
  std::vector<std::uint8_t> cells(2 * 4 * 2, 0xAB);
  const std::uint8_t result = render_ansi_to_buffer("/proc/self/mem", cells.data(), 4, 2);
  if (result == kArtCannotOpen) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(result, kArtReadError);
  // Unlike a failed open, a read error does overwrite the buffer: the fill is gone and the cells
  // are those of an empty input, blanks in attribute 7.
  EXPECT_EQ(cells, render("", 4, 2).cells);
}

}  // namespace
}  // namespace vorlix::ansi
