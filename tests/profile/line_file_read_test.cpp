// read_file_line: which line arrives, cut how, and what the buffer holds.
#include <gtest/gtest.h>

#include <string>

#include "profile/line_file.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

using namespace std::string_literals;

constexpr char kUntouched = '\xAA';

const std::string kDoorInfo =
    "line 0\r\nline 1\r\nline 2\r\nCOM2\r\nline 4\r\nline 5\r\nline 6\r\nline 7\r\n"
    "line 8\r\n1\r\nline 10\r\n";

struct Case {
  const char* name;
  std::string file;
  std::uint8_t skip;
  std::int16_t size;
  LineReadResult result;
  std::string written;  // the bytes written, terminating zero included
};

const Case kCases[] = {
    {"skip 0 gives the first line", kDoorInfo, 0, 8, LineReadResult::kRead, "line 0\0"s},
    {"skip 3 gives the port", kDoorInfo, 3, 8, LineReadResult::kRead, "COM2\0"s},
    {"skip 9 gives the graphics mode", kDoorInfo, 9, 8, LineReadResult::kRead, "1\0"s},
    {"a line of size - 1 arrives whole", "1234567\n", 0, 8, LineReadResult::kRead, "1234567\0"s},
    {"a line of size loses its last byte", "12345678\n", 0, 8, LineReadResult::kRead, "1234567\0"s},
    {"the last line without LF", "a\nlast", 1, 8, LineReadResult::kRead, "last\0"s},
    {"size 1 gives the empty string", "abc\n", 0, 1, LineReadResult::kRead, "\0"s},
    {"an empty line", "\n\nx\n", 1, 8, LineReadResult::kRead, "\0"s},
    {"LF line ends", "a\nb\n", 1, 8, LineReadResult::kRead, "b\0"s},
    {"a long line counts as one line", std::string(300, 'x') + "\nnext\n", 1, 8,
     LineReadResult::kRead, "next\0"s},
    {"a long wanted line is cut", std::string(300, 'x') + "\n", 0, 8, LineReadResult::kRead,
     "xxxxxxx\0"s},
    {"a zero byte stays in the line", "a\0b\n"s, 0, 8, LineReadResult::kRead, "a\0b\0"s},
    {"the file ends before the line", "a\nb\n", 2, 8, LineReadResult::kNoSuchLine, "\0"s},
    {"an empty file", "", 0, 8, LineReadResult::kNoSuchLine, "\0"s},
    {"Ctrl-Z ends the file",
     "a\n\x1a"
     "b\n",
     1, 8, LineReadResult::kNoSuchLine, "\0"s},
};

TEST(ReadFileLine, GivesTheLineAfterSkipLines) {
  testing::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("door.sys", c.file);
    std::string buffer(static_cast<std::size_t>(c.size) + 8, kUntouched);
    EXPECT_EQ(read_file_line(path.c_str(), c.skip, buffer.data(), c.size), c.result);
    std::string expected = c.written;
    expected.resize(buffer.size(), kUntouched);
    EXPECT_EQ(buffer, expected);
  }
}

TEST(ReadFileLine, AFileThatCannotBeReadGives1AndLeavesTheBuffer) {
  testing::TempDir dir;
  for (const std::string& path : {dir.file("missing"), dir.path().string()}) {
    SCOPED_TRACE(path);
    char buffer[8] = "keepme";
    EXPECT_EQ(read_file_line(path.c_str(), 0, buffer, 8), LineReadResult::kCannotRead);
    EXPECT_STREQ(buffer, "keepme");
  }
}

}  // namespace
}  // namespace vorlix::profile
