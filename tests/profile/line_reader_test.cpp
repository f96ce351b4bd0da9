// LineReader: line ends, carriage returns, Ctrl-Z, long lines and zero
// bytes, the same from memory and from a file, whatever the block size, and
// the same whole or in pieces.
#include "profile/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/posix/common/open_fd.h"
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
    {"CRs inside lines longer than a word",
     "0123456789\rabcdefghij\r\n0123456789abcdef\n\r0123456789\r\r\nabcdefgh\rijklmnop",
     {{"0123456789abcdefghij", true},
      {"0123456789abcdef", true},
      {"0123456789", true},
      {"abcdefghijklmnop", false}}},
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

// The lines of a reader in pieces, each put together again. Every line
// arrives as its first capacity() bytes, then pieces of capacity() bytes,
// then a last one; every byte lies in storage when it is given (the reader
// never takes a buffer of its own).
std::vector<Line> read_in_pieces(LineReader& reader, std::span<const char> storage) {
  const auto inside = [&](std::string_view bytes) {
    return bytes.empty() ||
           (bytes.data() >= storage.data() && bytes.data() + bytes.size() <= &*storage.end());
  };
  std::vector<Line> lines;
  std::string_view head;
  while (reader.next(head)) {
    EXPECT_EQ(reader.line_number(), lines.size() + 1);
    EXPECT_TRUE(inside(head));
    std::string line(head);
    std::string_view piece;
    std::size_t last = head.size();
    while (!reader.line_complete()) {
      EXPECT_EQ(last, reader.capacity()) << "only the last piece is short";
      EXPECT_TRUE(reader.next_piece(piece));
      EXPECT_TRUE(inside(piece));
      line += piece;
      last = piece.size();
    }
    EXPECT_FALSE(reader.next_piece(piece)) << "the line is complete";
    lines.push_back({line, reader.had_line_feed()});
  }
  EXPECT_FALSE(reader.failed());
  return lines;
}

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

TEST_P(LineReaderTest, LentStorageGivesTheSameLines) {
  testing::TempDir dir;
  std::vector<char> storage(GetParam());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const UniqueFd fd = open_fd(dir.write("text", c.text).c_str(), O_RDONLY);
    ASSERT_TRUE(fd);
    LineReader reader(fd.get(), std::span<char>(storage));
    EXPECT_EQ(read_all(reader), c.lines);
  }
}

TEST_P(LineReaderTest, PiecesGiveTheSameLinesInStorageThatNeverGrows) {
  testing::TempDir dir;
  std::vector<char> storage(GetParam());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const UniqueFd fd = open_fd(dir.write("text", c.text).c_str(), O_RDONLY);
    ASSERT_TRUE(fd);
    LineReader reader(fd.get(), std::span<char>(storage), LongLines::kInPieces);
    EXPECT_EQ(read_in_pieces(reader, storage), c.lines);
    LineReader memory(c.text, GetParam(), LongLines::kInPieces);
    std::vector<Line> lines;
    std::string_view line;
    while (memory.next(line)) lines.push_back({std::string(line), false});
    ASSERT_EQ(lines.size(), c.lines.size()) << "lines whose pieces are left alone still count";
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].text, c.lines[i].text.substr(0, GetParam())) << "line " << i + 1;
  }
}

// Skipping to the lines that begin with '[' gives exactly those lines, with
// the numbers next() would have given them, also past lines far longer than
// the block, in pieces or whole.
TEST_P(LineReaderTest, SkippingGivesTheLinesThatBeginWithABracket) {
  const std::string text = "a=1\n[b]\r\n\r\r[c\nx[y]\n\n" + std::string(40, 'z') + "[w\n" +
                           std::string(300, 'q') + "\r\n[d]\x1a[e]\n";
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"[b]", 2}, {"[c", 3}, {"[d]", 8}};
  for (const LongLines long_lines : {LongLines::kWhole, LongLines::kInPieces}) {
    LineReader reader(text, GetParam(), long_lines);
    std::vector<std::pair<std::string, std::size_t>> got;
    std::string_view line;
    while (reader.skip_to_line_starting_with('[') && reader.next(line)) {
      std::string whole(line);
      for (std::string_view piece; reader.next_piece(piece);) whole += piece;
      got.emplace_back(whole, reader.line_number());
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(reader.failed());
  }

  // A line begun in pieces is passed over to its end first.
  const std::string begun = "[x" + std::string(100, 'y') + "\n[z]\n";
  LineReader pieces(begun, 8, LongLines::kInPieces);
  std::string_view line;
  ASSERT_TRUE(pieces.next(line));
  EXPECT_EQ(line, "[xyyyyyy");
  ASSERT_TRUE(pieces.skip_to_line_starting_with('['));
  ASSERT_TRUE(pieces.next(line));
  EXPECT_EQ(line, "[z]");
  EXPECT_EQ(pieces.line_number(), 2U);

  LineReader last(std::string_view("x\ny\r\n\r\r"), GetParam());
  EXPECT_FALSE(last.skip_to_line_starting_with('['));
  EXPECT_EQ(last.line_number(), 2U) << "the lines passed over are counted";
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
