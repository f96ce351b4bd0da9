// write_profile_string, delete_profile_key and replace_file_line: the bytes
// of a file before and after each update, with a temporary file at a given
// path and with one picked beside the file; and what an update does to the
// file's kind, mode and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "profile/line_file.h"
#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_rewrite.h"
#include "profile/text_sink.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

enum class Op { kWrite, kDelete, kReplace };

struct UpdateCase {
  const char* name;
  Op op;
  std::optional<std::string> before;  // nothing: no file
  std::string section;                // the section, or for kReplace the line's text
  std::string key;
  std::string value;
  std::uint8_t line;    // kReplace only
  std::uint8_t result;  // the operation's result code (code_of)
  std::optional<std::string> after;
};

const std::string kLong = std::string(300, 'L');
const std::string kTwelve = "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\n";
const std::string kTwelveCrLf =
    "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\nl11\r\n";

UpdateCase write(const char* name, std::optional<std::string> before, std::string section,
                 std::string key, std::string value, std::uint8_t result,
                 std::optional<std::string> after) {
  return {name, Op::kWrite, std::move(before), std::move(section), std::move(key), std::move(value),
          0,    result,     std::move(after)};
}

UpdateCase erase(const char* name, std::optional<std::string> before, std::string section,
                 std::string key, std::uint8_t result, std::optional<std::string> after) {
  return {name, Op::kDelete, std::move(before), std::move(section), std::move(key), "",
          0,    result,      std::move(after)};
}

UpdateCase replace(const char* name, std::optional<std::string> before, std::uint8_t line,
                   std::string text, std::uint8_t result, std::optional<std::string> after) {
  return {name, Op::kReplace, std::move(before), std::move(text), "", "",
          line, result,       std::move(after)};
}

const UpdateCase kUpdates[] = {
    // Where the key line ends up.
    write("a missing profile gets two lines", std::nullopt, "MAIN", "KEY", "v", 0,
          "[MAIN]\r\nKEY=v\r\n"),
    write("an empty profile gets two lines", "", "MAIN", "KEY", "v", 0, "[MAIN]\r\nKEY=v\r\n"),
    write("a value is replaced in place, the key as given", "[main]\nkey=old\nX=1\n", "MAIN", "KEY",
          "new", 0, "[main]\r\nKEY=new\r\nX=1\r\n"),
    write("a new key line goes in front of the next [ line", "[A]\nX=1\n\n;remark\n[B]\nK=2\n", "A",
          "K", "v", 0, "[A]\r\nX=1\r\n\r\n;remark\r\nK=v\r\n[B]\r\nK=2\r\n"),
    write("a [ line without ] ends the body too", "[A]\n[junk\n", "A", "K", "v", 0,
          "[A]\r\nK=v\r\n[junk\r\n"),
    write("the last section gets the key at the end", "[B]\n[A]\nX=1\n", "A", "K", "v", 0,
          "[B]\r\n[A]\r\nX=1\r\nK=v\r\n"),
    write("a missing section is appended", "[B]\nX=1\n\n", "A", "K", "v", 0,
          "[B]\r\nX=1\r\n\r\n[A]\r\nK=v\r\n"),
    write("a key with a space before = is another key", "[A]\nK =1\n", "A", "K", "v", 0,
          "[A]\r\nK =1\r\nK=v\r\n"),
    write("only the first of two key lines", "[A]\nK=1\nK=2\n", "A", "K", "v", 0,
          "[A]\r\nK=v\r\nK=2\r\n"),
    write("only the first occurrence of the section", "[A]\nX=1\n[A]\nK=1\n", "A", "K", "v", 0,
          "[A]\r\nX=1\r\nK=v\r\n[A]\r\nK=1\r\n"),
    write("a key line above the first header stays", "K=1\n[A]\n", "A", "K", "v", 0,
          "K=1\r\n[A]\r\nK=v\r\n"),
    write("a last line without LF is kept", "[B]\nX=1", "A", "K", "v", 0,
          "[B]\r\nX=1\r\n[A]\r\nK=v\r\n"),
    write("Ctrl-Z and all after it are gone", "[A]\r\nX=1\r\n\x1a[A]\r\nK=1\r\n", "A", "K", "v", 0,
          "[A]\r\nX=1\r\nK=v\r\n"),
    write("carriage returns inside lines are dropped", "[A]\r\r\nX=1\r2\n", "A", "K", "v", 0,
          "[A]\r\nX=12\r\nK=v\r\n"),
    write("long lines and zero bytes are carried whole", "[A]\n" + kLong + "\nZ=a\0b\n"s, "A", "K",
          "v", 0, "[A]\r\n" + kLong + "\r\nZ=a\0b\r\nK=v\r\n"s),
    write("a long value is written whole", "[A]\n", "A", "K", kLong, 0,
          "[A]\r\nK=" + kLong + "\r\n"),
    write("an empty value", "[A]\nK=1\n", "A", "K", "", 0, "[A]\r\nK=\r\n"),
    write("a value with a line feed is refused", "[A]\nK=1\n", "A", "K", "1\n[B]", 3, "[A]\nK=1\n"),
    write("a value with Ctrl-Z is refused", "[A]\nK=1\n", "A", "K", "1\x1a", 3, "[A]\nK=1\n"),
    write("a section with a line feed is refused", std::nullopt, "A]\n[B", "K", "v", 3,
          std::nullopt),
    write("a key with = is refused", "[A]\n", "A", "K=X", "v", 3, "[A]\n"),
    write("a key beginning with [ is refused", "[A]\n", "A", "[K", "v]", 3, "[A]\n"),

    erase("the first key line goes", "[a]\nX=1\nk=1\nK=2\n[B]\nK=3\n", "A", "K", 0,
          "[a]\r\nX=1\r\nK=2\r\n[B]\r\nK=3\r\n"),
    erase("a missing profile gives 1", std::nullopt, "A", "K", 1, std::nullopt),
    erase("an absent section changes no line", "[B]\nK=1\n", "A", "K", 0, "[B]\r\nK=1\r\n"),
    erase("an absent key changes no line", "[A]\nX=1", "A", "K", 0, "[A]\r\nX=1\r\n"),
    erase("a key with a space before = stays", "[A]\nK =1\n", "A", "K", 0, "[A]\r\nK =1\r\n"),
    erase("only the first occurrence of the section", "[A]\n[A]\nK=2\n", "A", "K", 0,
          "[A]\r\n[A]\r\nK=2\r\n"),
    erase("a key line above the first header stays", "K=1\n[A]\nK=2\n", "A", "K", 0,
          "K=1\r\n[A]\r\n"),
    erase("a key line after the body stays", "[A]\n[B]\nK=1\n", "A", "K", 0,
          "[A]\r\n[B]\r\nK=1\r\n"),
    erase("Ctrl-Z and all after it are gone", "[A]\nK=1\nX=2\x1aY=3\n", "A", "K", 0,
          "[A]\r\nX=2\r\n"),
    erase("long lines and zero bytes are carried whole", "[A]\n" + kLong + "\nK=1\n\0\n"s, "A", "K",
          0, "[A]\r\n" + kLong + "\r\n\0\r\n"s),

    replace("line 11 is the twelfth", kTwelve, 11, "new", 0,
            "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\nnew\r\n"),
    replace("line 0 is the first", kTwelve, 0, "new", 0, "new" + kTwelveCrLf.substr(2)),
    replace("line 12 replaces nothing", kTwelve, 12, "new", 0, kTwelveCrLf),
    replace("line 255 replaces nothing", kTwelve, 255, "new", 0, kTwelveCrLf),
    replace(
        "lines after the twelfth are kept", kTwelve + "l12\nl13", 3, "new", 0,
        "l0\r\nl1\r\nl2\r\nnew\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\nl11\r\nl12\r\nl13"),
    replace("a last line without LF keeps having none", "a\nb", 0, "new", 0, "new\r\nb"),
    replace("a replaced last line ends with CR LF", "a\nb", 1, "new", 0, "a\r\nnew\r\n"),
    replace("a short file gets empty lines up to the new one", "a\nb\n", 4, "new", 0,
            "a\r\nb\r\n\r\n\r\nnew\r\n"),
    replace("a short file's last line gets its line end", "a", 2, "new", 0, "a\r\n\r\nnew\r\n"),
    replace("a short file and line 12 or more", "a\n", 12, "new", 0, "a\r\n"),
    replace("an empty file", "", 0, "new", 0, "new\r\n"),
    replace("a long line counts as one line", kLong + "\nb\nc\n", 1, "new", 0,
            kLong + "\r\nnew\r\nc\r\n"),
    replace("an empty text", "a\nb\n", 0, "", 0, "\r\nb\r\n"),
    replace("Ctrl-Z and all after it are gone",
            "a\nb\x1a"
            "c\n",
            0, "new", 0, "new\r\nb"),
    replace("a text with a line feed is refused", "a\n", 0, "x\ny", 2, "a\n"),
    replace("a missing file gives 1", std::nullopt, 0, "new", 1, std::nullopt),
};

std::uint8_t run(const UpdateCase& c, const std::string& path, const char* temp) {
  switch (c.op) {
    case Op::kWrite:
      return code_of(write_profile_string(path.c_str(), c.section.c_str(), c.key.c_str(),
                                          c.value.c_str(), temp));
    case Op::kDelete:
      return code_of(delete_profile_key(path.c_str(), c.section.c_str(), c.key.c_str(), temp));
    case Op::kReplace:
      break;
  }
  return code_of(replace_file_line(path.c_str(), c.line, c.section.c_str(), temp));
}

using testing::names_in;

TEST(Update, GivesTheNewBytesAndLeavesNoTemporaryFile) {
  for (const bool own_temp : {true, false}) {
    for (const UpdateCase& c : kUpdates) {
      SCOPED_TRACE(std::string(c.name) + (own_temp ? " (temporary path given)" : ""));
      testing::TempDir dir;
      const std::string path = dir.file("p.ini");
      if (c.before) testing::write_file(path, *c.before);
      const std::string temp = dir.file("p.tmp");
      EXPECT_EQ(run(c, path, own_temp ? temp.c_str() : nullptr), c.result);
      if (c.after) {
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(testing::read_file(path), *c.after);
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ini"});
      } else {
        EXPECT_TRUE(fs::is_empty(dir.path()));
      }
    }
  }
}

// What an update writes does not depend on how it reads: a file of lines far
// longer than its block (carriage returns and zero bytes inside them, CR LF
// wherever a block may end) gets the same bytes as the rewrite of its text
// read in whole lines.
TEST(Update, LinesFarLongerThanTheBlockAreCarriedOverByteForByte) {
  std::string big;
  for (std::size_t i = 0; big.size() < 200 * 1024; ++i) {
    big += "text=[x]\0"s.substr(0, 1 + i % 9);
    big += i % 7 == 0 ? "\r" : "";
  }
  const std::string texts[] = {
      big + "\r\n[A]\r\nK=1\r\n" + big + "\n[B]\n",
      "[A]\nX=1\nK=" + big,
      "[" + big + "]\n[A]\nK=1\n[" + big + "\n",
      big,
  };
  struct Change {
    const char* name;
    std::uint8_t (*update)(const char* path);
    RewriteStatus (*rewrite)(LineReader& in, TextSink& out);
  };
  const Change changes[] = {
      {"set A K",
       [](const char* p) { return code_of(write_profile_string(p, "A", "K", "new", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_with_key(in, out, "A", "K", "new"); }},
      {"set B Z",
       [](const char* p) { return code_of(write_profile_string(p, "B", "Z", "new", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_with_key(in, out, "B", "Z", "new"); }},
      {"delete A K",
       [](const char* p) { return code_of(delete_profile_key(p, "A", "K", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_without_key(in, out, "A", "K"); }},
      {"replace line 0",
       [](const char* p) { return code_of(replace_file_line(p, 0, "new", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_with_line(in, out, 0, "new"); }},
      {"replace line 2",
       [](const char* p) { return code_of(replace_file_line(p, 2, "new", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_with_line(in, out, 2, "new"); }},
      {"replace line 11",
       [](const char* p) { return code_of(replace_file_line(p, 11, "new", nullptr)); },
       [](LineReader& in, TextSink& out) { return rewrite_with_line(in, out, 11, "new"); }},
  };
  testing::TempDir dir;
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    for (const Change& change : changes) {
      SCOPED_TRACE("text " + std::to_string(t) + ", " + change.name);
      LineReader whole(texts[t]);
      StringSink expected;
      ASSERT_EQ(change.rewrite(whole, expected), RewriteStatus::kDone);
      const std::string path = dir.write("p.ini", texts[t]);
      ASSERT_EQ(change.update(path.c_str()), 0);
      EXPECT_TRUE(testing::read_file(path) == expected.text) << "the bytes differ";
    }
  }
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Update, TheProfileKeepsItsPermissions) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\nK=1\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);
  EXPECT_EQ(mode_of(path), 0640U);
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  EXPECT_EQ(replace_file_line(path.c_str(), 0, "[B]", nullptr), LineReplaceResult::kWritten);
  EXPECT_EQ(mode_of(path), 0604U);
  EXPECT_EQ(testing::read_file(path), "[B]\r\nK=2\r\n");
}

TEST(Update, RootMayWriteAReadOnlyProfileAndItStaysReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\nK=1\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);
  EXPECT_EQ(testing::read_file(path), "[A]\r\nK=2\r\n");
  EXPECT_EQ(mode_of(path), 0444U);
}

TEST(Update, ASymbolicLinkStaysAndItsTargetIsUpdated) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.write("real/p.ini", "[A]\nK=1\n");
  const std::string link = dir.file("link.ini");
  fs::create_symlink("real/p.ini", link);  // relative to the link's folder
  const std::string chain = dir.file("chain.ini");
  fs::create_symlink("link.ini", chain);

  EXPECT_EQ(write_profile_string(chain.c_str(), "A", "K", "2", nullptr), UpdateResult::kWritten);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(chain));
  EXPECT_EQ(testing::read_file(target), "[A]\r\nK=2\r\n");
  EXPECT_EQ(names_in(dir.path() / "real"), std::set<std::string>{"p.ini"});

  EXPECT_EQ(delete_profile_key(link.c_str(), "A", "K", dir.file("t.tmp").c_str()),
            UpdateResult::kWritten);
  EXPECT_EQ(testing::read_file(target), "[A]\r\n");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(Update, ALinkToAMissingProfileCreatesItsTarget) {
  testing::TempDir dir;
  const std::string link = dir.file("link.ini");
  fs::create_symlink("new.ini", link);
  EXPECT_EQ(write_profile_string(link.c_str(), "A", "K", "1", nullptr), UpdateResult::kWritten);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::read_file(dir.file("new.ini")), "[A]\r\nK=1\r\n");
}

TEST(Update, AnOldFileAtTheTemporaryPathIsReplacedAndGone) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\n");
  const std::string temp = dir.write("p.tmp", "left over from an earlier run");
  EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "1", temp.c_str()),
            UpdateResult::kWritten);
  EXPECT_EQ(testing::read_file(path), "[A]\r\nK=1\r\n");
  EXPECT_FALSE(fs::exists(temp));
}

TEST(Update, ATemporaryPathThatIsNoOrdinaryFileOfItsOwnIsRefused) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[A]\nK=1\n");
  const std::string other = dir.write("other", "not to be touched");
  fs::create_symlink("other", dir.path() / "link.tmp");
  fs::create_hard_link(path, dir.path() / "hard.tmp");
  fs::create_directory(dir.path() / "dir.tmp");
  for (const std::string& temp : {path, dir.file("hard.tmp"), dir.file("link.tmp"),
                                  dir.file("dir.tmp"), dir.file("missing/p.tmp")}) {
    SCOPED_TRACE(temp);
    EXPECT_EQ(write_profile_string(path.c_str(), "A", "K", "2", temp.c_str()),
              UpdateResult::kCannotWrite);
    EXPECT_EQ(delete_profile_key(path.c_str(), "A", "K", temp.c_str()), UpdateResult::kCannotWrite);
    EXPECT_EQ(replace_file_line(path.c_str(), 0, "x", temp.c_str()),
              LineReplaceResult::kCannotWrite);
    EXPECT_EQ(testing::read_file(path), "[A]\nK=1\n");
    EXPECT_EQ(testing::read_file(other), "not to be touched");
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tmp"));
  EXPECT_EQ(testing::read_file(dir.file("hard.tmp")), "[A]\nK=1\n");
}

TEST(Update, ATemporaryPathNamingAMissingProfileIsRefused) {
  testing::TempDir dir;
  const std::string path = dir.file("p.ini");
  EXPECT_EQ(delete_profile_key(path.c_str(), "A", "K", path.c_str()), UpdateResult::kCannotWrite);
  EXPECT_EQ(replace_file_line(path.c_str(), 0, "x", path.c_str()), LineReplaceResult::kCannotWrite);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Update, AFileThatIsNotARegularFileIsNeverReplaced) {
  testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(write_profile_string(fifo.c_str(), "A", "K", "1", nullptr), UpdateResult::kCannotRead);
  EXPECT_EQ(delete_profile_key(fifo.c_str(), "A", "K", nullptr), UpdateResult::kCannotRead);
  EXPECT_EQ(replace_file_line(fifo.c_str(), 0, "x", nullptr), LineReplaceResult::kCannotRead);
  EXPECT_TRUE(fs::is_fifo(fifo));

  const std::string folder = (dir.path() / "folder").string();
  fs::create_directory(folder);
  // A folder is a file that cannot be read, for every update alike.
  EXPECT_EQ(write_profile_string(folder.c_str(), "A", "K", "1", nullptr),
            UpdateResult::kCannotRead);
  EXPECT_EQ(delete_profile_key(folder.c_str(), "A", "K", nullptr), UpdateResult::kCannotRead);
  EXPECT_EQ(replace_file_line(folder.c_str(), 0, "x", nullptr), LineReplaceResult::kCannotRead);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"fifo", "folder"}));
}

TEST(Update, WhatIsWrittenReadsBack) {
  testing::TempDir dir;
  const std::string path = dir.write("p.ini", "[B]\nK=b\n[A]\n[C]\n");
  const std::string value = "=\xe9 " + kLong + " =";
  ASSERT_EQ(write_profile_string(path.c_str(), "a", " K", value.c_str(), nullptr),
            UpdateResult::kWritten);
  char buffer[400];
  ASSERT_EQ(get_profile_string(path.c_str(), "A", " k", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_EQ(std::string(buffer), value);
  ASSERT_EQ(get_profile_string(path.c_str(), "B", "K", buffer, sizeof buffer),
            LookupResult::kFound);
  EXPECT_STREQ(buffer, "b");
  ASSERT_EQ(delete_profile_key(path.c_str(), "A", " K", nullptr), UpdateResult::kWritten);
  EXPECT_EQ(get_profile_string(path.c_str(), "A", " K", nullptr, 0), LookupResult::kNotFound);
}

}  // namespace
}  // namespace vorlix::profile
