// The tools' canvas: the same cells as the library's renderer, read between
// pieces, taller than 255 rows, and what it tells of the art.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ansi/cell_canvas.h"
#include "ansi_test_util.h"
#include "support/temp_dir.h"

namespace vorlix::ansi {
namespace {

using test_util::bytes_of;
using test_util::render;

// Feeds the input to a fresh canvas and returns its cells. With piece 0 the whole input goes in
// one call; with piece 3, 26 letters take nine calls, the last of 2 bytes. An empty input makes no
// call, so the cells are those of a new canvas.
std::vector<std::uint8_t> canvas_cells(std::string_view input, int width, int height,
                                       std::size_t piece = 0) {
  CellCanvas canvas(width, height);
  const std::size_t step = piece == 0 ? std::max<std::size_t>(input.size(), 1) : piece;
  for (std::size_t at = 0; at < input.size(); at += step)
    canvas.feed(bytes_of(input.substr(at, step)));
  return canvas.rows(height);
}

// The characters of rows first to first + count - 1 of a picture.
std::vector<std::string> text_rows(const std::vector<std::uint8_t>& cells, int width, int first,
                                   int count) {
  std::vector<std::string> out;
  for (int r = first; r < first + count; ++r) {
    std::string line;
    // A cell is two bytes, character first, so the index steps by two and the attributes are left
    // out.
    for (int c = 0; c < width; ++c)
      line.push_back(static_cast<char>(cells[2 * static_cast<std::size_t>(r * width + c)]));
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // an empty string.
    out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return out;
}

// Growing rows, scrolling, clears in colour and every command, in sizes the
// library's renderer also takes: the cells must be the same, whole and fed
// a few bytes at a time.
TEST(Canvas, GivesTheRenderersCells) {
  // Each of the 300 lines ends in a line feed. On 40 rows the first 39 feeds move the cursor down
  // and the other 261 scroll, while the colour changes from line to line.
  std::string scroller;
  for (int i = 0; i < 300; ++i)
    scroller += "\x1b[3" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    std::string input;
    int width, height;
  } cases[] = {
      {"empty", "", 4, 3},
      {"wraps and scrolls", "abcdefghijklmnopqrstuvwxyz", 4, 3},
      {"a one-row screen", "abc\ndef\r\ngh", 3, 1},
      {"a coloured clear, then rows reached later", "\x1b[44m\x1b[2J\x1b[0mx\x1b[40;1Hy", 5, 50},
      {"a clear after scrolling", "a\nb\nc\nd\ne\x1b[1;33m\x1b[2JX\ny\x1b[9;9H!", 10, 12},
      {"moves, saves and erases", "\x1b[10;3Hab\x1b[s\x1b[H\x1b[31mc\x1b[u\x1b[Kd\x1b[99B\x1b[5Ce",
       8, 20},
      {"the tallest position", "\x1b[32767;2H*\x1b[255;255H+", 9, 255},
      {"scrolls many times", scroller, 12, 40},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> expected = render(c.input, c.width, c.height).cells;
    // Whole cell vectors are compared, so a wrong attribute fails as well as a wrong character.
    // Pieces of 3 bytes cut most sequences in two.
    EXPECT_EQ(canvas_cells(c.input, c.width, c.height), expected) << c.name;
    EXPECT_EQ(canvas_cells(c.input, c.width, c.height, 3), expected) << c.name << ", 3 at a time";
  }
}

// Between two pieces the canvas shows what the renderer gives for the bytes
// until then, a sequence cut in two included.
TEST(Canvas, ShowsThePictureBetweenPieces) {
  const std::string art = "\x1b[2J\x1b[1;31mred\x1b[5;2Hat five\x1b[0;44m\r\n\x1b[Kblue\nend";
  CellCanvas canvas(10, 6);
  // The expected picture is rendered anew from the prefix fed so far. While a sequence is
  // unfinished both sides must still show the picture from before it.
  for (std::size_t at = 0; at < art.size(); ++at) {
    canvas.feed(bytes_of(std::string_view(art).substr(at, 1)));
    EXPECT_EQ(canvas.rows(6), render(art.substr(0, at + 1), 10, 6).cells) << "after " << at + 1;
  }
}

TEST(Canvas, DrawsFourHundredAndFourRowsWhole) {
  std::string art;
  for (int i = 1; i <= 404; ++i) art += "line " + std::to_string(i) + "\r\n";
  // The canvas needs at least 405 rows here: the last line feed leaves the cursor on row 405.
  // Nothing is written there, so the drawn count stays at 404.
  CellCanvas canvas(80, kTallestCanvas);
  canvas.feed(bytes_of(art));
  EXPECT_EQ(canvas.drawn_rows(), 404);
  EXPECT_EQ(canvas.scrolled_rows(), 0U);
  const std::vector<std::string> rows = text_rows(canvas.rows(405), 80, 0, 405);
  for (int i = 1; i <= 404; ++i)
    ASSERT_EQ(rows[static_cast<std::size_t>(i - 1)], "line " + std::to_string(i));
  EXPECT_EQ(rows[404], "");

  // In 25 rows the same art scrolls: its first 380 rows are lost.
  CellCanvas screen(80, 25);
  screen.feed(bytes_of(art));
  EXPECT_EQ(screen.scrolled_rows(), 380U);
  EXPECT_EQ(screen.drawn_rows(), 25);
  EXPECT_EQ(text_rows(screen.rows(25), 80, 0, 1)[0], "line 381");
}

TEST(Canvas, CountsTheRowsTheArtDrewOn) {
  // The count is the number of the lowest row drawn on, not how many rows hold something: text on
  // row 3 alone gives 3. Moving the cursor does not raise it, and ESC[2J drops it, so y on row 2
  // after the clear gives 2.
  const struct {
    const char* name;
    std::string input;
    int drawn;
  } cases[] = {
      {"nothing", "", 0},
      {"line feeds alone draw nothing", "\r\n\r\n\n", 0},
      {"text on the third row", "\r\n\r\nabc\r\n\r\n", 3},
      {"a position alone draws nothing", "x\x1b[30;1H", 1},
      {"an erased line counts", "x\x1b[7;1H\x1b[K", 7},
      {"a clear starts the count again", "\r\n\r\n\r\nx\x1b[44m\x1b[2J\r\ny", 2},
      {"a blank in the start colours counts", "\r\n\r\n\r\n ", 4},
  };
  for (const auto& c : cases) {
    CellCanvas canvas(10, 100);
    canvas.feed(bytes_of(c.input));
    EXPECT_EQ(canvas.drawn_rows(), c.drawn) << c.name;
    EXPECT_EQ(canvas.scrolled_rows(), 0U) << c.name;
  }
}

TEST(Canvas, ShowsTheSequencesThatNameNoCommandAndKeepsTheCells) {
  const std::string art = "\x1b[?33h\x1b[5;44mA\x1b[?7;33l\x1b[2jB\x1b[31m";
  CellCanvas canvas(4, 2);
  std::vector<std::string> seen;
  // The watcher is set before feeding so that it sees the first sequence. It gets the final letter
  // apart from the parameters, and they are joined here in the order they were written.
  canvas.watch_sequences([&seen](std::uint8_t final, std::string_view parameters) {
    seen.push_back(std::string(parameters) + static_cast<char>(final));
  });
  canvas.feed(bytes_of(art));
  // The colour sequences are commands and are not reported. ESC[2j is, since the case of the final
  // letter matters.
  EXPECT_EQ(seen, (std::vector<std::string>{"?33h", "?7;33l", "2j"}));
  EXPECT_EQ(canvas.rows(2), render(art, 4, 2).cells);
}

TEST(Canvas, EveryArtFileGivesTheRenderersCells) {
  std::ifstream manifest(std::string(VORLIX_ART_DIR) + "/manifest.tsv");
  std::string line;
  std::getline(manifest, line);  // the header
  // Counted so that a manifest that cannot be read, which would run the loop no times, fails the
  // test instead of passing it.
  int files = 0;
  while (std::getline(manifest, line)) {
    const std::string file = line.substr(0, line.find('\t'));
    const std::string art = vorlix::testing::read_file(std::string(VORLIX_ART_DIR) + "/" + file);
    EXPECT_EQ(canvas_cells(art, 80, 25, 4096), render(art, 80, 25).cells) << file;
    // 255 is the greatest height the renderer can be given, as it takes the height in one byte.
    EXPECT_EQ(canvas_cells(art, 80, 255), render(art, 80, 255).cells) << file;
    ++files;
  }
  EXPECT_EQ(files, 67);
}

}  // namespace
}  // namespace vorlix::ansi
