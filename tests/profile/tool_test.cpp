// vorlix-profile as a user runs it: the real program, copied into a
// temporary folder, on files there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::profile {
namespace {

namespace fs = std::filesystem;
using ToolRun = testing::ProcessResult;

class ToolTest : public ::testing::Test {
 protected:
  ToolTest() {
    fs::copy_file(testing::program_path("vorlix-profile"), dir_.path() / "vorlix-profile");
    program_ = dir_.file("vorlix-profile");
    fs::create_directory(dir_.path() / "work");
    work_ = (dir_.path() / "work").string();
  }

  ToolRun tool(const std::vector<std::string>& args) {
    return testing::run_program(work_, program_, args);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    return dir_.write("work/" + name, bytes);
  }
  std::string read(const std::string& name) { return testing::read_file(work_ + "/" + name); }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  std::string program_;
  std::string work_;
};

TEST_F(ToolTest, GetPrintsTheValueBytesAndALineFeed) {
  write("door.ctl", "[MAIN]\r\nSTRINGANZ=3\r\nTITLE=\xfe \x9c\xef\r\n");
  ToolRun r = tool({"get", "door.ctl", "main", "stringanz"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "3\n");
  r = tool({"get", "door.ctl", "MAIN", "TITLE"});
  EXPECT_EQ(r.out, "\xfe \x9c\xef\n");
  r = tool({"get", "door.ctl", "MAIN", "TITLE", "--size", "3"});
  EXPECT_EQ(r.out, "\xfe \n");
  r = tool({"get", "--size=2", "door.ctl", "MAIN", "TITLE"});
  EXPECT_EQ(r.out, "\xfe\n");

  r = tool({"get", "door.ctl", "MAIN", "MISSING"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  r = tool({"get", "missing.ctl", "MAIN", "STRINGANZ"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST_F(ToolTest, HasAnswers0And1And2) {
  write("p.ini", "[A]\n");
  EXPECT_EQ(tool({"has", "p.ini", "a"}).exit_code, 0);
  EXPECT_EQ(tool({"has", "p.ini", "B"}).exit_code, 1);
  EXPECT_EQ(tool({"has", "missing.ini", "A"}).exit_code, 2);
}

TEST_F(ToolTest, SetAndDeleteRewriteTheProfileAndLeaveNoTemporaryFile) {
  EXPECT_EQ(tool({"set", "p.ini", "MAIN", "KEY", "\xe9t\xe9"}).exit_code, 0);
  EXPECT_EQ(read("p.ini"), "[MAIN]\r\nKEY=\xe9t\xe9\r\n");
  EXPECT_EQ(tool({"set", "p.ini", "MAIN", "OTHER", "--", "--not an option"}).exit_code, 0);
  EXPECT_EQ(tool({"get", "p.ini", "MAIN", "OTHER"}).out, "--not an option\n");
  EXPECT_EQ(tool({"delete", "p.ini", "main", "key", "--temp", "p.tmp"}).exit_code, 0);
  EXPECT_EQ(read("p.ini"), "[MAIN]\r\nOTHER=--not an option\r\n");
  EXPECT_EQ(files(), std::vector<std::string>{"p.ini"});

  EXPECT_EQ(tool({"delete", "missing.ini", "MAIN", "KEY"}).exit_code, 1);
  const ToolRun r = tool({"set", "p.ini", "MAIN", "KEY", "two\nlines"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err, "");
  EXPECT_EQ(files(), std::vector<std::string>{"p.ini"});
}

TEST_F(ToolTest, LineAndReplaceLine) {
  write("door.sys", "COM1:\r\n19200\r\n8\r\nCOM2\r\n");
  ToolRun r = tool({"line", "door.sys", "3", "--size", "8"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "COM2\n");
  EXPECT_EQ(tool({"line", "door.sys", "1", "--size", "3"}).out, "19\n");
  r = tool({"line", "door.sys", "4"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(tool({"line", "missing", "0"}).exit_code, 1);

  EXPECT_EQ(tool({"replace-line", "door.sys", "1", "38400"}).exit_code, 0);
  EXPECT_EQ(read("door.sys"), "COM1:\r\n38400\r\n8\r\nCOM2\r\n");
  EXPECT_EQ(tool({"replace-line", "door.sys", "0", "a\nb"}).exit_code, 2);
  EXPECT_EQ(tool({"replace-line", "missing", "0", "x"}).exit_code, 1);
  EXPECT_EQ(files(), std::vector<std::string>{"door.sys"});
}

// Every failure but a wrong command line is one line on standard error
// that names the file and what is missing in it or wrong with it; nothing
// on standard output, no usage.
TEST_F(ToolTest, AFailureSaysWhatIsMissingOrWrongInOneLine) {
  write("p.ini", "[MAIN]\r\nA=1\r\n");
  write("door.sys", "COM1:\r\n19200\r\n");
  fs::create_directory(dir_.path() / "work" / "folder");
  struct Case {
    std::string line;  // the command line
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"get p.ini MAIN B", 2, "vorlix-profile: p.ini: no key B in section [MAIN]\n"},
      {"get p.ini OTHER A", 2, "vorlix-profile: p.ini: no section [OTHER]\n"},
      {"line door.sys 2", 2, "vorlix-profile: door.sys: no line 2: the file ends before it\n"},
      {"line door.sys 300", 2, "vorlix-profile: door.sys: no line 300: the file ends before it\n"},
      {"get missing.ini MAIN A", 1,
       "vorlix-profile: cannot read missing.ini: No such file or directory\n"},
      {"get folder MAIN A", 1, "vorlix-profile: cannot read folder: it is a directory\n"},
      {"set folder MAIN A 2", 1, "vorlix-profile: cannot read folder: it is a directory\n"},
      {"replace-line folder 0 x", 1, "vorlix-profile: cannot read folder: it is a directory\n"},
      {"replace-line door.sys 12 x", 4,
       "vorlix-profile: door.sys: line 12 is not replaced: only lines 0 to 11 are\n"},
      {"replace-line door.sys 256 x", 4,
       "vorlix-profile: door.sys: line 256 is not replaced: only lines 0 to 11 are\n"},
      {"set p.ini MAIN A=B 2", 3,
       "vorlix-profile: cannot write p.ini: the key holds '=' or begins with '['\n"},
      {"has p.ini OTHER", 1, ""},  // an answer, not a failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ToolRun r = tool(testing::words(c.line));
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(read("door.sys"), "COM1:\r\n19200\r\n");
  EXPECT_EQ(read("p.ini"), "[MAIN]\r\nA=1\r\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"door.sys", "folder", "p.ini"}));
}

TEST_F(ToolTest, AWrongCommandLineGivesWhatIsWrongAndTheUsageAndStatus64) {
  write("p.ini", "[A]\nK=1\n");
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate", "p.ini"},
      {"get", "p.ini", "A"},
      {"get", "p.ini", "A", "K", "extra"},
      {"get", "p.ini", "A", "K", "--size", "0"},
      {"get", "p.ini", "A", "K", "--size", "32768"},
      {"get", "p.ini", "A", "K", "--size", "-1"},
      {"get", "p.ini", "A", "K", "--size", "12x"},
      {"get", "p.ini", "A", "K", "--size"},
      {"get", "p.ini", "A", "K", "--temp", "t"},
      {"get", "p.ini", "A", "K", "--verbose"},
      {"has", "p.ini", "A", "--size", "4"},
      {"set", "p.ini", "A", "K"},
      {"line", "p.ini", "-1"},
      {"line", "p.ini", ""},
      {"line", "p.ini", "4294967296"},
      {"replace-line", "p.ini", "x", "x"},
      {"replace-line", "p.ini", "1", "x", "--size", "8"},
  };
  for (const auto& args : wrong) {
    std::string shown;
    for (const auto& a : args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    const ToolRun r = tool(args);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    // What is wrong, then the usage, one command a line.
    ASSERT_TRUE(r.err.starts_with("vorlix-profile: ")) << r.err;
    const std::string usage = r.err.substr(r.err.find('\n') + 1);
    EXPECT_TRUE(usage.starts_with("usage: vorlix-profile get ")) << r.err;
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 6) << r.err;
  }
  EXPECT_EQ(read("p.ini"), "[A]\nK=1\n");
  // --help: the same six lines on standard output, then every exit status.
  const ToolRun help = tool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  const std::string usage = tool({"show"}).err;
  EXPECT_TRUE(help.out.starts_with(usage.substr(usage.find('\n') + 1))) << help.out;
  for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  64 ", " 74 "})
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  for (std::size_t at = 0, end = 0; at < help.out.size(); at = end + 1) {
    end = help.out.find('\n', at);
    EXPECT_LE(end - at, 79U) << help.out.substr(at, end - at);
  }
}

}  // namespace
}  // namespace vorlix::profile
