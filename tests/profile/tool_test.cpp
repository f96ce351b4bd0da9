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

TEST_F(ToolTest, AWrongCommandLineGivesOneUsageLineAndStatus64) {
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
      {"line", "p.ini", "256"},
      {"line", "p.ini", "-1"},
      {"line", "p.ini", ""},
      {"replace-line", "p.ini", "256", "x"},
      {"replace-line", "p.ini", "1", "x", "--size", "8"},
  };
  for (const auto& args : wrong) {
    std::string shown;
    for (const auto& a : args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    const ToolRun r = tool(args);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("usage: vorlix-profile get "));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 6);  // one command a line
  }
  EXPECT_EQ(read("p.ini"), "[A]\nK=1\n");
  const ToolRun help = tool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, tool({"show"}).err);  // the same six lines, on standard output
  for (std::size_t at = 0, end = 0; at < help.out.size(); at = end + 1) {
    end = help.out.find('\n', at);
    EXPECT_LE(end - at, 79U) << help.out.substr(at, end - at);
  }
}

}  // namespace
}  // namespace vorlix::profile
