// vorlix-ansi as a user runs it: the built program in a temporary folder,
// its output and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi_test_util.h"
#include "base/cp437.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::ansi {
namespace {

using test_util::render;

using Outcome = vorlix::testing::ProcessResult;

class ToolTest : public ::testing::Test {
 protected:
  // Runs vorlix-ansi with args (words apart by blanks) inside the folder,
  // standard input and output away from any terminal.
  Outcome run(const std::string& args) {
    return vorlix::testing::run_program(dir.path().string(),
                                        vorlix::testing::program_path("vorlix-ansi"),
                                        vorlix::testing::words(args));
  }

  vorlix::testing::TempDir dir;
};

std::string as_text(const std::vector<std::uint8_t>& cells) {
  return {cells.begin(), cells.end()};
}

const std::string kArt = "\x1b[2;3Hhi \x1b[1;31m\xdb\x1b[44m\xb1 \x1b[0m\r\n\x1b[5Cend";

TEST_F(ToolTest, RenderRawWritesTheBufferUnchanged) {
  dir.write("art.ans", kArt);
  const Outcome whole = run("render art.ans --raw");
  EXPECT_EQ(whole.exit_code, 0);
  EXPECT_EQ(whole.out, as_text(render(kArt, 80, 25).cells));
  const Outcome small = run("render --width 3 --height=2 --raw art.ans");
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(small.out, as_text(render(kArt, 3, 2).cells));
  const Outcome largest = run("render art.ans --raw --width=255 --height 255");
  EXPECT_EQ(largest.out.size(), 2U * 255 * 255);
  EXPECT_EQ(largest.out, as_text(render(kArt, 255, 255).cells));
}

TEST_F(ToolTest, RenderWritesTextLinesWhenNotOnATerminal) {
  dir.write("art.ans", kArt);
  const Outcome r = run("render art.ans --width 20 --height 4");
  EXPECT_EQ(r.exit_code, 0);
  const std::string block(base::cp437_glyph(0xDB));
  const std::string shade(base::cp437_glyph(0xB1));
  EXPECT_EQ(r.out, "\n  hi " + block + shade + "\n     end\n\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ToolTest, PlayWritesTheGlyphsWhenNotOnATerminal) {
  dir.write("art.ans", "ab\x1b[31mc\xdb\x1b[2J\r\nd\x1b[5;5H\x07");
  const Outcome r = run("play art.ans");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "abc" + std::string(base::cp437_glyph(0xDB)) + "\r\nd\a");
}

// Art of 404 rows: --height auto draws every row, in order, and nothing
// after the last; a fixed height keeps its last rows and says so.
TEST_F(ToolTest, HeightAutoDrawsTallArtWhole) {
  std::string art;
  std::string lines;
  for (int i = 1; i <= 404; ++i) {
    art += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
    lines += "line " + std::to_string(i) + "\n";
  }
  dir.write("tall.ans", art);
  const Outcome whole = run("render tall.ans --height auto");
  EXPECT_EQ(whole.exit_code, 0);
  EXPECT_EQ(whole.out, lines);
  EXPECT_EQ(whole.err, "");
  const Outcome raw = run("render tall.ans --height=auto --raw");
  EXPECT_EQ(raw.out.size(), 2U * 80 * 404);
  std::string last_row;  // "line 404" in blue (ESC[34m, attribute 1)
  for (const char c : std::string("line 404")) last_row += std::string{c, '\x01'};
  EXPECT_EQ(raw.out.substr(2 * 80 * 403, last_row.size()), last_row);

  const Outcome cropped = run("render tall.ans --height 25");
  EXPECT_EQ(cropped.exit_code, 0);
  EXPECT_EQ(cropped.out.substr(0, 9), "line 381\n");
  EXPECT_EQ(cropped.err,
            "vorlix-ansi: tall.ans: the art is taller than 25 rows: its first 380 rows scrolled "
            "off the top (--height auto draws it whole)\n");
  // A fixed height taller than the art neither crops nor tells.
  const Outcome tall = run("render tall.ans --height 500 --raw");
  EXPECT_EQ(tall.out.size(), 2U * 80 * 500);
  EXPECT_EQ(tall.err, "");
}

// Rows below the last one drawn are left off, also when a clear in colour
// has made them coloured, and so are blank rows at the end.
TEST_F(ToolTest, HeightAutoEndsAtTheLastRowDrawn) {
  dir.write("blue.ans", "\x1b[44m\x1b[2J\x1b[3;2Hx\r\n\r\n");
  const Outcome blue = run("render blue.ans --height auto --width 4 --raw");
  EXPECT_EQ(blue.out.size(), 2U * 4 * 3);
  EXPECT_EQ(blue.out.substr(0, 2), " \x17");
  dir.write("spaces.ans", "top\r\n\r\n\x1b[0m   \r\n");
  EXPECT_EQ(run("render spaces.ans --height auto").out, "top\n");
  dir.write("empty.ans", "");
  EXPECT_EQ(run("render empty.ans --height auto --width 2 --raw").out, " \x07 \x07");
}

TEST_F(ToolTest, AFileNamedLikeAnOptionAfterDoubleDash) {
  dir.write("-odd.ans", "odd");
  const Outcome r = run("render --width 5 --height 1 -- -odd.ans");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "odd\n");
}

TEST_F(ToolTest, ExitStatusIsTheResult) {
  const Outcome missing = run("render missing.ans");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.ans"), std::string::npos);
  EXPECT_EQ(run("play missing.ans").exit_code, 1);
  EXPECT_EQ(run("play missing.ans").out, "");
  EXPECT_EQ(run("play .").exit_code, 1);  // a directory
  const Outcome unreadable = run("render /proc/self/mem --raw");
  if (unreadable.exit_code != 1) {  // where /proc/self/mem opens, reading it fails
    EXPECT_EQ(unreadable.exit_code, 2);
    EXPECT_EQ(unreadable.out, as_text(render("", 80, 25).cells));
  }
}

TEST_F(ToolTest, APictureThatCannotBeWrittenIsAnError) {
  dir.write("art.ans", kArt);
  const std::string command = "cd '" + dir.path().string() + "' && '" +
                              vorlix::testing::program_path("vorlix-ansi") +
                              "' render art.ans --raw > /dev/full 2> err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 74);
  EXPECT_NE(vorlix::testing::read_file(dir.file("err.txt")).find("cannot write"),
            std::string::npos);
}

TEST_F(ToolTest, AWrongCommandLineIsAUsageError) {
  dir.write("art.ans", kArt);
  const char* const wrong[] = {
      "",
      "show art.ans",
      "render",
      "render art.ans art.ans",
      "render art.ans --width",
      "render art.ans --width 0",
      "render art.ans --width 256",
      "render art.ans --height -1",
      "render art.ans --height 12x",
      "render art.ans --height 32768",
      "render art.ans --width=",
      "render art.ans --raw=yes",
      "play",
      "play art.ans --raw",
      "play art.ans art.ans",
  };
  for (const char* args : wrong) {
    const Outcome r = run(args);
    EXPECT_EQ(r.exit_code, 64) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("usage: vorlix-ansi"), std::string::npos) << args;
  }
}

TEST_F(ToolTest, HelpGoesToStandardOutput) {
  const Outcome r = run("--help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("usage: vorlix-ansi play FILE", 0), 0U);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vorlix::ansi
