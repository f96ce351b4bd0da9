// The file seams of the Windows side under wine, through the seam probe
// (tests/windows/seam_probe.cpp): a table of calls on a folder laid out
// here, one wine process for the whole table. Device names are refused
// and never opened, files and folders are told apart and identified by
// their volume and index, names have no case, and drive letters and
// backslashes work in the walk of FILETOCHECK.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_fd.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

struct Case {
  std::string call;
  std::string answer;
};

// The probe's answers to the calls, run in folder dir.
std::vector<std::string> probe(const TempDir& dir, const std::vector<Case>& cases) {
  std::string table;
  for (const Case& c : cases) table += c.call + "\r\n";
  const TempDir calls;
  const std::string input = calls.write("calls.txt", table);
  const UniqueFd in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
  ProcessOptions o = wine::program_options(wine::windows_program("seam_probe"), {});
  o.cwd = dir.path();
  o.stdin_fd = in.get();
  o.capture_err = true;
  const ProcessResult r = run_process(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> answers;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    std::string line = r.out.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    answers.push_back(line);
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return answers;
}

void expect_answers(const TempDir& dir, const std::vector<Case>& cases) {
  const std::vector<std::string> answers = probe(dir, cases);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(answers[i], cases[i].answer) << cases[i].call;
}

// The folder as wine names it: Z: is the Linux root, with backslashes.
std::string windows_path(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// File.TXT (5 bytes, CR LF), link.txt leading to it, a FIFO, folders
// sub/ and sub/Deep/ with a file each, and a name that is not ASCII.
void lay_out(const TempDir& dir) {
  dir.write("File.TXT", "abc\r\n");
  std::filesystem::create_symlink("File.TXT", dir.file("link.txt"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path() / "sub" / "Deep");
  dir.write("sub/x.txt", "x");
  dir.write("sub/Deep/y.dat", "yy");
  dir.write("\xC3\x9Cn\xC3\xAF.txt", "u8");  // Ünï.txt
  dir.write("com10.txt", "not a port");
}

TEST(WindowsFiles, ProfilesAreReadFromDiskFilesAloneAndDeviceNamesAreRefused) {
  TempDir dir;
  lay_out(dir);
  expect_answers(dir, {
                          {"read File.TXT", "ok 5"},
                          {"read .\\fILE.txt", "ok 5"},
                          {"read link.txt", "ok 5"},
                          {"read " + windows_path(dir.path()) + "\\FILE.TXT", "ok 5"},
                          {"read com10.txt", "ok 10"},
                          // Names as UTF-8, or where that fails the ANSI code page's.
                          {"read \xC3\x9Cn\xC3\xAF.txt", "ok 2"},
                          {"read \xDCn\xEF.txt", "ok 2"},
                          {"read sub", "errno EINVAL"},
                          {"read fifo", "errno EINVAL"},
                          {"read missing.txt", "errno ENOENT"},
                          {"read sub\\missing\\x", "errno ENOENT"},
                          // A reserved name is the device in any folder, in any case,
                          // with any extension.
                          {"read con.log", "errno EINVAL"},
                          {"read sub\\COM1.txt", "errno EINVAL"},
                          {"read nul", "errno EINVAL"},
                          {"read Lpt9.CTL", "errno EINVAL"},
                          {"read aux .txt", "errno EINVAL"},
                          {"read prn:", "errno EINVAL"},
                          {"read CONOUT$", "errno EINVAL"},
                          {"read \\\\.\\COM12", "errno EINVAL"},
                          {"read \\\\.\\Z:", "errno EINVAL"},
                      });
}

TEST(WindowsFiles, WhatAPathNamesAndWhichFileItIs) {
  TempDir dir;
  lay_out(dir);
  const std::string here = windows_path(dir.path());
  expect_answers(dir, {
                          {"info File.TXT", "regular 5"},
                          {"info SUB", "folder 0"},
                          {"info sub\\", "folder 0"},
                          {"info missing", "errno ENOENT"},
                          {"info NUL", "device 0"},
                          {"info \\\\.\\nul", "device 0"},
                          {"info con", "device 0"},
                          {"info link.txt", "regular 5"},
                          {"info fifo", "other 0"},  // not opened
                          {"same File.TXT " + here + "\\file.txt", "same"},
                          {"same link.txt FILE.TXT", "same"},
                          {"same File.TXT sub\\x.txt", "other"},
                          {"absolute C:\\x", "yes"},
                          {"absolute c:/x", "yes"},
                          {"absolute \\\\server\\share", "yes"},
                          {"absolute C:x", "no"},
                          {"absolute x\\y", "no"},
                      });
}

TEST(WindowsFiles, OneFileHasOneIdentityByEveryNameAndAnotherFileAnother) {
  TempDir dir;
  lay_out(dir);
  const std::vector<std::string> ids =
      probe(dir, {{"id File.TXT", ""},
                  {"id " + windows_path(dir.path()) + "\\file.txt", ""},
                  {"id link.txt", ""},
                  {"id sub\\x.txt", ""}});
  ASSERT_EQ(ids.size(), 4U);
  EXPECT_FALSE(ids[0].starts_with("errno")) << ids[0];
  EXPECT_FALSE(ids[0].starts_with("0:")) << "no volume serial: " << ids[0];
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_EQ(ids[2], ids[0]);
  EXPECT_NE(ids[3], ids[0]);
}

TEST(WindowsFiles, FoldersListTheirNamesAsUtf8) {
  TempDir dir;
  lay_out(dir);
  expect_answers(dir, {
                          {"list .", "File.TXT com10.txt fifo link.txt sub \xC3\x9Cn\xC3\xAF.txt"},
                          {"list SUB", "Deep x.txt"},
                          {"list " + windows_path(dir.path()) + "\\sub\\deep", "y.dat"},
                          {"list File.TXT", "errno ENOTDIR"},
                          {"list nothere", "errno ENOENT"},
                          {"list com1", "errno ENOTDIR"},
                      });
}

TEST(WindowsFiles, FileToCheckTakesDriveLettersBackslashesAndWildcardsOfEitherCase) {
  TempDir dir;
  lay_out(dir);
  const std::string here = windows_path(dir.path());
  std::string rooted = here.substr(2);  // \tmp\... on the current drive
  expect_answers(dir, {
                          {"check sub\\x.txt", "found"},
                          {"check SUB\\X.TXT", "found"},
                          {"check sub\\*.TXT", "found"},
                          {"check sub/*/Y.*", "found"},
                          {"check " + here + "\\sub\\Deep\\*", "found"},
                          {"check " + here + "\\SUB\\*\\?.DAT", "found"},
                          {"check " + here + "\\sub\\*.dat", "not found"},
                          {"check " + rooted + "\\sub\\x.txt", "found"},
                          {"check " + rooted + "\\sub\\", "found"},
                          {"check " + rooted + "\\File.TXT\\", "not found"},
                          {"check z:/" + dir.path().string().substr(1) + "/s?b/*.txt", "found"},
                          {"anycase file.txt", "file.txt"},
                      });
}

// A device that a reserved name stands for is never opened by a look at
// it: COM9 leads to a pseudo-terminal that the test watches for opens. A
// port opened twice is one device.
TEST(WindowsFiles, LookingAtAPortsNameNeverOpensIt) {
  PtyPair port;
  const wine::ComPort com9(9, port.slave_path());
  const UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.valid());
  ASSERT_GE(inotify_add_watch(watch.get(), port.slave_path().c_str(), IN_OPEN), 0);
  TempDir dir;
  const std::string pts = windows_path(port.slave_path());
  expect_answers(dir, {
                          {"read COM9", "errno EINVAL"},
                          {"read com9.ctl", "errno EINVAL"},
                          {"read \\\\.\\COM9", "errno EINVAL"},
                          {"info COM9", "device 0"},
                          {"info sub\\com9.txt", "device 0"},
                          {"list COM9", "errno ENOTDIR"},
                          {"check COM9", "found"},
                          // The pseudo-terminal by its path on Z:, which wine opens as
                          // the host's device: looked at, never opened.
                          {"info " + pts, "other 0"},
                          {"read " + pts, "errno EINVAL"},
                          {"list " + pts, "errno ENOTDIR"},
                      });
  char events[4096];
  EXPECT_LT(::read(watch.get(), events, sizeof events), 0) << "the port was opened";
  // Opened by its name (the watch sees that), twice: one device.
  expect_answers(dir, {{"same COM9 \\\\.\\com9", "same"}, {"same COM9 NUL", "other"}});
  EXPECT_GT(::read(watch.get(), events, sizeof events), 0);
}

}  // namespace
}  // namespace vorlix::testing
