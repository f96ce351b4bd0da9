// The library and vorlix-profile on Windows against the same on Linux: one
// table of calls run through libvorlix-1.dll (a C program linked with its
// import library, under wine) and through libvorlix.so (the same program
// built here), in two folders laid out alike, must give the same answers
// and leave the same files, byte for byte; vorlix-profile.exe and the Linux
// vorlix-profile likewise. Paths may name folders with backslashes and a
// drive letter on Windows. An update waits for a reader that keeps others
// from replacing the file, for a bounded time, and 40 writers at once lose
// nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

namespace fs = std::filesystem;

// The library's own test program: on Linux, and under wine beside the DLL.
std::string windows_capi_table() {
  return wine::windows_build() + "/capi_table.exe";
}

std::string windows_tool() {
  return wine::windows_build() + "/vorlix-profile.exe";
}

// What Windows' C run-time writes as a line end, as Linux writes it.
std::string without_cr_before_lf(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Every file below dir (folders by name alone) with its bytes.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
  }
  return files;
}

// The table's answers, the program run in folder dir (Linux, or under wine).
std::vector<std::string> run_table(bool on_windows, const fs::path& dir,
                                   const std::vector<std::string>& calls) {
  const TempDir input;
  std::string table;
  for (const std::string& c : calls) table += c + "\n";
  const std::string path = input.write("calls.txt", table);
  const UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ProcessOptions o;
  if (on_windows) {
    o = wine::program_options(windows_capi_table(), {});
  } else {
    o.program = VORLIX_CAPI_TABLE;
  }
  o.cwd = dir;
  o.stdin_fd = in.get();
  o.capture_err = true;
  const ProcessResult r = run_process(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return lines_of(without_cr_before_lf(r.out));
}

// The folder the tables and tool runs work on: profiles with what lookups
// and updates must get right (CR LF and LF line ends, a repeated section,
// names in other cases, blanks, a long value, a Ctrl-Z), a door
// information file, a little ANSI art, a folder and a file in a folder.
void lay_out(const fs::path& dir) {
  write_file(dir / "door.ctl",
             "remark before any section\r\n[MAIN]\r\nSTRINGANZ=5\r\n SPACED = value with blanks "
             "\r\nEMPTY=\r\nLONG=" +
                 std::string(300, 'x') +
                 "\r\n\r\n[Strings]\ntext=first\n[main]\nLATER=from the repeat\n"
                 "STRINGANZ=repeat loses\n\x1a[AFTER]\nKEY=never\n");
  write_file(dir / "door.sys", "COM1:\r\n19200\r\n8\r\n\xfe\x9c\xef\r\nlast");
  write_file(dir / "lf.ini", "[A]\nK=1\n[B]\nK=2\n");
  write_file(dir / "art.ans", "\x1b[1;33mHi\x1b[0m\r\n\x1b[44m \xdb\xb2\r\n");
  fs::create_directory(dir / "folder");
  fs::create_directory(dir / "sub");
  write_file(dir / "sub" / "inner.ini", "[IN]\r\nX=1\r\n");
}

class Twins : public ::testing::Test {
 protected:
  Twins() {
    lay_out(linux_.path());
    lay_out(windows_.path());
  }
  // Both folders end alike, file for file.
  void expect_same_files() const {
    EXPECT_EQ(files_below(windows_.path()), files_below(linux_.path()));
  }
  TempDir linux_;
  TempDir windows_;
};

// Fields of one call of the table.
std::string row(std::initializer_list<std::string> fields) {
  std::string text;
  for (const std::string& f : fields) text += (text.empty() ? "" : "\t") + f;
  return text;
}

TEST_F(Twins, EveryCallOfTheLibraryGivesTheLinuxResultsAndFiles) {
  const std::string big = std::to_string(32768);
  const std::vector<std::string> calls = {
      // Lookups: every size and NULL the header speaks of, out of range too.
      row({"get", "door.ctl", "MAIN", "STRINGANZ", "80"}),
      row({"get", "door.ctl", "strings", "TEXT", "80"}),
      row({"get", "door.ctl", "MAIN", " SPACED ", "80"}),
      row({"get", "door.ctl", "MAIN", "EMPTY", "80"}),
      row({"get", "door.ctl", "MAIN", "LATER", "80"}),
      row({"get", "door.ctl", "MAIN", "LONG", "17"}),
      row({"get", "door.ctl", "MAIN", "LONG", "400"}),
      row({"get", "door.ctl", "MAIN", "STRINGANZ", "1"}),
      row({"get", "door.ctl", "MAIN", "STRINGANZ", "0"}),
      row({"get", "door.ctl", "MAIN", "LONG", "32767"}),
      row({"get", "door.ctl", "MAIN", "LONG", big}),
      row({"getnull", "door.ctl", "MAIN", "STRINGANZ"}),
      row({"get", "door.ctl", "MAIN", "NOPE", "80"}),
      row({"get", "door.ctl", "NOPE", "STRINGANZ", "80"}),
      row({"get", "door.ctl", "AFTER", "KEY", "80"}),
      row({"get", "missing.ctl", "MAIN", "STRINGANZ", "80"}),
      row({"get", "folder", "MAIN", "STRINGANZ", "80"}),
      row({"get", "-", "MAIN", "STRINGANZ", "80"}),
      row({"get", "door.ctl", "-", "STRINGANZ", "80"}),
      row({"get", "door.ctl", "MAIN", "-", "80"}),
      row({"exists", "door.ctl", "main"}),
      row({"exists", "door.ctl", "AFTER"}),
      row({"exists", "missing.ctl", "MAIN"}),
      row({"exists", "folder", "MAIN"}),
      row({"exists", "-", "MAIN"}),
      // Lines, CR LF and a last line without one.
      row({"line", "door.sys", "0", "80"}),
      row({"line", "door.sys", "3", "80"}),
      row({"line", "door.sys", "4", "80"}),
      row({"line", "door.sys", "5", "80"}),
      row({"line", "door.sys", "1", "3"}),
      row({"line", "door.sys", "1", big}),
      row({"line", "door.sys", "4294967295", "80"}),
      row({"line", "missing", "0", "80"}),
      row({"line", "folder", "0", "80"}),
      // Updates, each then read back by the later calls and the files.
      row({"write", "door.ctl", "MAIN", "STRINGANZ", "7", "-"}),
      row({"write", "door.ctl", "NEW", "KEY", "\\xfe\\xdb", "-"}),
      row({"write", "lf.ini", "B", "K", "3", "lf.tmp"}),
      row({"write", "new.ini", "S", "K", "v", "-"}),
      row({"write", "door.ctl", "MAIN", "A=B", "1", "-"}),
      row({"write", "door.ctl", "MAIN", "K", "two\\x0alines", "-"}),
      row({"write", "door.ctl", "MAIN", "K", "-", "-"}),
      row({"write", "folder", "MAIN", "K", "v", "-"}),
      row({"write", "-", "MAIN", "K", "v", "-"}),
      row({"delete", "lf.ini", "A", "K", "-"}),
      row({"delete", "lf.ini", "A", "NOPE", "-"}),
      row({"delete", "missing.ini", "A", "K", "-"}),
      row({"get", "door.ctl", "MAIN", "STRINGANZ", "8"}),
      row({"get", "door.ctl", "AFTER", "KEY", "80"}),
      row({"replace", "door.sys", "1", "38400", "-"}),
      row({"replace", "door.sys", "11", "eleven", "door.tmp"}),
      row({"replace", "door.sys", "12", "x", "-"}),
      row({"replace", "door.sys", "256", "x", "-"}),
      row({"replace", "door.sys", "0", "a\\x0ab", "-"}),
      row({"replace", "missing.sys", "0", "x", "-"}),
      row({"replace", "folder", "0", "x", "-"}),
      row({"line", "door.sys", "11", "80"}),
      // The art renderers read files as the profiles are read.
      row({"height", "art.ans", "80"}),
      row({"render", "art.ans", "4", "2"}),
      row({"height", "missing.ans", "80"}),
      row({"render", "folder", "4", "2"}),
      row({"result", "vorlix_replace_file_line", "4"}),
      row({"result", "vorlix_get_profile_string", "9"}),
  };
  const std::vector<std::string> on_linux = run_table(false, linux_.path(), calls);
  const std::vector<std::string> on_windows = run_table(true, windows_.path(), calls);
  ASSERT_EQ(on_linux.size(), calls.size());
  ASSERT_EQ(on_windows.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(on_windows[i], on_linux[i]) << calls[i];
  expect_same_files();
}

// Paths with backslashes, a drive letter, names in another case: what the
// Linux library does with the path as Linux writes it.
TEST_F(Twins, PathsTakeBackslashesAndDriveLettersOnWindows) {
  const std::string drive = "Z:" + windows_.path().string();
  std::string windows_folder = drive;
  for (char& c : windows_folder)
    if (c == '/') c = '\\';
  struct Call {
    std::vector<std::string> on_linux;
    std::vector<std::string> on_windows;
  };
  const std::vector<Call> calls = {
      {{"get", "sub/inner.ini", "IN", "X", "8"}, {"get", "sub\\inner.ini", "IN", "X", "8"}},
      {{"get", "sub/inner.ini", "IN", "X", "8"}, {"get", "SUB\\Inner.INI", "IN", "X", "8"}},
      {{"get", "door.ctl", "MAIN", "STRINGANZ", "8"},
       {"get", "DOOR.CTL", "main", "STRINGANZ", "8"}},
      {{"get", linux_.file("sub/inner.ini"), "IN", "X", "8"},
       {"get", windows_folder + "\\sub\\inner.ini", "IN", "X", "8"}},
      {{"write", "sub/inner.ini", "IN", "Y", "2", "-"},
       {"write", windows_folder + "\\SUB\\inner.ini", "IN", "Y", "2", "-"}},
      {{"write", "sub/inner.ini", "IN", "Z", "3", "sub/t.tmp"},
       {"write", "sub\\inner.ini", "IN", "Z", "3", "sub\\t.tmp"}},
      {{"replace", "sub/door.sys", "2", "x", "-"}, {"replace", "sub\\door.sys", "2", "x", "-"}},
      {{"write", "sub/new.ini", "N", "K", "v", "-"},
       {"write", windows_folder + "/sub\\new.ini", "N", "K", "v", "-"}},
      {{"line", "sub/inner.ini", "2", "80"}, {"line", "sub\\inner.ini", "2", "80"}},
      {{"get", "sub/missing/x.ini", "IN", "X", "8"},
       {"get", "sub\\missing\\x.ini", "IN", "X", "8"}},
  };
  std::vector<std::string> linux_calls;
  std::vector<std::string> windows_calls;
  for (const Call& c : calls) {
    std::string l;
    std::string w;
    for (const std::string& f : c.on_linux) l += (l.empty() ? "" : "\t") + f;
    for (const std::string& f : c.on_windows) w += (w.empty() ? "" : "\t") + f;
    linux_calls.push_back(l);
    windows_calls.push_back(w);
  }
  const std::vector<std::string> on_linux = run_table(false, linux_.path(), linux_calls);
  const std::vector<std::string> on_windows = run_table(true, windows_.path(), windows_calls);
  ASSERT_EQ(on_windows.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(on_windows[i], on_linux[i]) << windows_calls[i];
  expect_same_files();
}

// vorlix-profile.exe against vorlix-profile: the same exit status, the same
// words (in the system's line ends) and the same files.
TEST_F(Twins, TheToolGivesTheLinuxAnswersAndFiles) {
  const std::vector<std::vector<std::string>> runs = {
      {"get", "door.ctl", "main", "stringanz"},
      {"get", "door.ctl", "MAIN", "LONG", "--size", "5"},
      {"get", "door.ctl", "MAIN", "MISSING"},
      {"get", "door.ctl", "OTHER", "A"},
      {"get", "missing.ini", "MAIN", "A"},
      {"get", "folder", "MAIN", "A"},
      {"has", "door.ctl", "strings"},
      {"has", "door.ctl", "B"},
      {"has", "missing.ini", "A"},
      {"set", "door.ctl", "MAIN", "KEY", "\xe9t\xe9"},
      {"set", "door.ctl", "MAIN", "OTHER", "--", "--not an option"},
      {"set", "lf.ini", "B", "K", "9", "--temp", "lf.tmp"},
      {"set", "made.ini", "S", "K", "v"},
      {"set", "folder", "MAIN", "A", "2"},
      {"set", "door.ctl", "MAIN", "A=B", "2"},
      {"set", "door.ctl", "MAIN", "KEY", "two\nlines"},
      {"delete", "door.ctl", "main", "key", "--temp", "p.tmp"},
      {"delete", "missing.ini", "MAIN", "KEY"},
      {"line", "door.sys", "3", "--size", "8"},
      {"line", "door.sys", "4"},
      {"line", "door.sys", "300"},
      {"line", "missing", "0"},
      {"replace-line", "door.sys", "1", "38400"},
      {"replace-line", "door.sys", "0", "a\nb"},
      {"replace-line", "door.sys", "12", "x"},
      {"replace-line", "folder", "0", "x"},
      {"replace-line", "missing", "0", "x"},
      {"get", "door.ctl", "MAIN", "K", "--size", "0"},
      {"frobnicate", "door.ctl"},
  };
  for (const auto& args : runs) {
    std::string shown;
    for (const auto& a : args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    const ProcessResult on_linux = run_program(linux_.path(), program_path("vorlix-profile"), args);
    ProcessOptions o = wine::program_options(windows_tool(), args);
    o.cwd = windows_.path();
    o.capture_err = true;
    const ProcessResult on_windows = run_process(o);
    EXPECT_EQ(on_windows.exit_code, on_linux.exit_code);
    EXPECT_EQ(without_cr_before_lf(on_windows.out), on_linux.out);
    EXPECT_EQ(without_cr_before_lf(on_windows.err), on_linux.err);
  }
  expect_same_files();
}

// A reader of the library shares the file's deletion, so an update goes on
// while it holds the file. A program that holds it without sharing that
// keeps the update waiting: it is tried again until the reader lets go,
// for a bounded time, and then fails, the file untouched and no temporary
// file left.
TEST(WindowsUpdates, AReaderHoldingTheFileDelaysAnUpdateForABoundedTimeOnly) {
  TempDir dir;
  lay_out(dir.path());
  const std::vector<std::string> answers =
      run_table(true, dir.path(),
                {
                    row({"hold", "lf.ini", "400", "all"}),
                    row({"write", "lf.ini", "A", "K", "shared", "-"}),
                    row({"release"}),
                    row({"hold", "lf.ini", "400", "no-delete"}),
                    row({"write", "lf.ini", "A", "K", "waited", "-"}),
                    row({"release"}),
                    row({"hold", "lf.ini", "3000", "no-delete"}),
                    row({"write", "lf.ini", "A", "K", "never", "-"}),
                    row({"release"}),
                    row({"get", "lf.ini", "A", "K", "8"}),
                });
  const std::vector<std::string> expected = {
      "held",     "0",    "released", "held",     "0",
      "released", "held", "3",        "released", "0 7761697465640000aaaaaaaaaaaaaaaa"};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(read_file(dir.file("lf.ini")), "[A]\r\nK=waited\r\n[B]\r\nK=2\r\n");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names,
            (std::set<std::string>{"art.ans", "door.ctl", "door.sys", "folder", "lf.ini", "sub"}));
}

// 40 writers at once, each setting a key of its own in one profile: threads
// of one program through the DLL, then 40 vorlix-profile.exe processes.
// Every key is there afterwards, and nothing but the profile.
TEST(WindowsUpdates, FortyWritersAtOnceLoseNothing) {
  constexpr int kWriters = 40;
  TempDir dir;
  dir.write("threads.ini", "[W]\r\n");
  std::vector<std::string> reads = {row({"writers", "threads.ini", std::to_string(kWriters)})};
  for (int i = 0; i < kWriters; ++i)
    reads.push_back(row({"getnull", "threads.ini", "W", "K" + std::to_string(i)}));
  for (int i = 0; i < kWriters; ++i)
    reads.push_back(row({"getnull", "processes.ini", "NODES", "NODE_" + std::to_string(i)}));

  std::vector<std::unique_ptr<Process>> tools;
  for (int i = 0; i < kWriters; ++i) {
    ProcessOptions o = wine::program_options(
        windows_tool(),
        {"set", "processes.ini", "NODES", "NODE_" + std::to_string(i), std::to_string(i)});
    o.cwd = dir.path();
    o.capture_err = true;
    tools.push_back(std::make_unique<Process>(o));
  }
  for (auto& tool : tools) {
    const ProcessResult r = tool->wait();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  const std::vector<std::string> answers = run_table(true, dir.path(), reads);
  ASSERT_EQ(answers.size(), reads.size());
  EXPECT_EQ(answers[0], "failed 0");
  for (std::size_t i = 1; i < answers.size(); ++i)
    EXPECT_EQ(answers[i], "0") << reads[i] << " is lost";
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"processes.ini", "threads.ini"}));
}

}  // namespace
}  // namespace vorlix::testing
