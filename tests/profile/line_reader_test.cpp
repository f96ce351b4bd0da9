// LineReader: line ends, carriage returns, Ctrl-Z, long lines and zero
// bytes, the same from memory and from a file, whatever the block size.
#include "profile/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/fd_io.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

using namespace std::string_literals;

struct Line {
  std::string text;
  bool line_feed;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << '"' << l.text << '"' << (l.line_feed ? " LF" : " (no LF)");
}

std::vector<Line> read_all(LineReader& reader) {
  std::vector<Line> lines;
  std::string_view line;
  while (reader.next(line)) {
    EXPECT_EQ(reader.line_number(), lines.size() + 1);
    lines.push_back({std::string(line), reader.had_line_feed()});
  }
  EXPECT_FALSE(reader.failed());
  return lines;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Line> lines;
};

const std::string kLong = std::string(300, 'x') + "[MAIN]";
const std::string kHuge = std::string(200 * 1024, 'y');

const Case kCases[] = {
    {"empty", "", {}},
    {"one line without LF", "abc", {{"abc", false}}},
    {"one line with LF", "abc\n", {{"abc", true}}},
    {"blank lines", "\n\n", {{"", true}, {"", true}}},
    {"CR LF and LF alike", "a\r\nb\nc\r\n", {{"a", true}, {"b", true}, {"c", true}}},
    {"CR anywhere is dropped", "\ra\rb\r\r\nc\r", {{"ab", true}, {"c", false}}},
    {"a lone CR ends no line", "a\rb", {{"ab", false}}},
    {"CRs after the last LF are no line", "a\n\r\r", {{"a", true}}},
    {"CRs alone are no text", "\r", {}},
    {"Ctrl-Z ends the text",
     "a\nb\x1a"
     "c\nd\n",
     {{"a", true}, {"b", false}}},
    {"Ctrl-Z first",
     "\x1a"
     "a\n",
     {}},
    {"Ctrl-Z right after a LF", "a\n\x1a\n", {{"a", true}}},
    {"zero bytes stay in the line", "a\0b\n\0\n"s, {{"a\0b"s, true}, {"\0"s, true}}},
    {"a long line is one line", kLong + "\nK=1\n", {{kLong, true}, {"K=1", true}}},
    {"a line longer than a block", kHuge + "\r\nz", {{kHuge, true}, {"z", false}}},
};

class LineReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineReaderTest, MemoryGivesTheLinesOfEveryCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LineReader reader(c.text, GetParam());
    EXPECT_EQ(read_all(reader), c.lines);
    std::string_view line = "untouched";
    EXPECT_FALSE(reader.next(line)) << "the end stays the end";
    EXPECT_EQ(line, "untouched");
  }
}

TEST_P(LineReaderTest, FileGivesTheSameLines) {
  testing::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const UniqueFd fd = open_fd(dir.write("text", c.text).c_str(), O_RDONLY);
    ASSERT_TRUE(fd);
    LineReader reader(fd.get(), GetParam());
    EXPECT_EQ(read_all(reader), c.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, LineReaderTest,
                         ::testing::Values(1, 2, 3, 7, 64, LineReader::kBlockSize));

TEST(LineReaderErrors, AReadErrorEndsTheTextAndIsReported) {
  testing::TempDir dir;
  const UniqueFd fd = open_fd(dir.path().c_str(), O_RDONLY);  // read(2) gives EISDIR
  ASSERT_TRUE(fd);
  LineReader reader(fd.get());
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), EISDIR);
}

}  // namespace
}  // namespace vorlix::profile
