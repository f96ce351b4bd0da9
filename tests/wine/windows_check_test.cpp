// vorlix-check.exe under wine with the Windows rules: ports are device
// names (COMn, \\.\COMn) that exist or not by the device table, and no
// device is opened by the check (a pseudo-terminal reached by its path on
// Z: shows that); CON and its kin are the door's console; paths take drive
// letters and backslashes, shown as written, and names any case; a
// door32.sys handle is one the door inherits, which only the door's run
// can look at.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

// A folder as wine names it: Z: is the Linux root, with backslashes.
std::string windows_path(const std::string& path) {
  std::string text = "Z:" + path;
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

ProcessResult run_check(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions o = wine::program_options(wine::windows_build() + "/vorlix-check.exe", args);
  o.cwd = dir.path();
  o.capture_err = true;
  return run_process(o);
}

constexpr std::string_view kString =
    "[STRING_1]\r\nDELAY_COLORS=0\r\nSTRING=Hi\r\nCOLORS=1\r\nXPOS=1\r\nYPOS=1\r\n"
    "DELAY_STRINGS=0\r\nFGCOLOR_1=FG_WHITE\r\nBGCOLOR_1=BG_BLACK\r\n";

// DORINFO1.DEF (named in lower case) on COM300, which no port is (the
// test prefix has a device for each of COM1 to COM255, mapped or not);
// [PORTS] every kind of name that can stand there, the test's
// pseudo-terminal among them (by its path: the test maps no COM port).
TEST(WindowsCheck, PortsAreDeviceNamesAndPathsAreWindowsOwn) {
  PtyPair port;
  const UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.valid());
  ASSERT_GE(inotify_add_watch(watch.get(), port.slave_path().c_str(), IN_OPEN), 0);

  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Sub");
  dir.write("DORINFO1.DEF",
            "BBS\r\nJOE\r\nUSER\r\nCOM300\r\n38400\r\n0\r\nJOE\r\nUSER\r\nX\r\n1\r\n");
  const std::string here = windows_path(dir.path().string());
  dir.write("vorlix.CTL", "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=" + here +
                              "\\dorinfo1.def\r\n"
                              "[PORTS]\r\n"
                              "COM2=COM9\r\n"                    // 5
                              "COM3=C:\\nowhere\\port\r\n"       // 6
                              "COM4=con.log\r\n"                 // 7
                              "COM5=CONOUT$\r\n"                 // 8
                              "COM6=NUL\r\n"                     // 9
                              "COM7=\\\\.\\COM300\r\n"           // 10
                              "COM8=sub\r\n"                     // 11
                              "COM10=Sub\\..\\DORINFO1.DEF\r\n"  // 12
                              "COM11=" +
                              windows_path(port.slave_path()) +  // 13
                              "\r\nCOM12=STDIO\r\n" +            // 14
                              std::string(kString));
  const ProcessResult r = run_check(dir, {"VORLIX.ctl"});
  const std::string console =
      "the console the door runs in: where that is the console of its standard output too (a "
      "host that runs the door in a console of its own), the caller is on the door's standard "
      "output as with STDIO, and the door keeps its operator's screen silent";
  const std::vector<std::string> expected = {
      "VORLIX.ctl:6: error: COM3 maps to \"C:\\nowhere\\port\", which does not exist",
      "VORLIX.ctl:7: note: COM4 maps to \"con.log\", " + console,
      "VORLIX.ctl:8: note: COM5 maps to \"CONOUT$\", " + console,
      "VORLIX.ctl:10: error: COM7 maps to \"\\\\.\\COM300\", which does not exist",
      "VORLIX.ctl:11: error: COM8 maps to \"sub\", which is not a character device (a folder)",
      "VORLIX.ctl:12: error: COM10 maps to \"Sub\\..\\DORINFO1.DEF\", which is not a character "
      "device (a regular file)",
      "VORLIX.ctl:13: error: COM11 maps to \"" + windows_path(port.slave_path()) +
          "\", which is not a character device",
      here + "\\dorinfo1.def:4: error: port COM300 is \\\\.\\COM300, which does not exist",
      "VORLIX.ctl: 6 errors, 0 warnings (relative paths taken from " + here + ")",
  };
  EXPECT_EQ(lines_of(r.out), expected) << r.err;
  EXPECT_EQ(r.exit_code, 1);
  char events[4096];
  EXPECT_LT(::read(watch.get(), events, sizeof events), 0) << "the port was opened";
}

// A door32.sys's handle: a number is the host's to hand down, checked only
// by the door; anything else is no handle.
TEST(WindowsCheck, ADoor32HandleIsInheritedAndOnlyTheDoorCanTestIt) {
  TempDir dir;
  dir.write("vorlix.CTL",
            "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n" + std::string(kString));
  std::filesystem::create_directory(dir.path() / "node1");
  std::filesystem::create_directory(dir.path() / "node2");
  dir.write("node1/DOOR32.SYS", "2\r\n1234\r\n38400\r\nBBS\r\n1\r\nJoe\r\nJoe\r\n1\r\n60\r\n1\r\n");
  dir.write("node2/DOOR32.SYS", "1\r\nCOM1\r\n38400\r\nBBS\r\n1\r\nJoe\r\nJoe\r\n1\r\n60\r\n1\r\n");
  const std::string here = windows_path(dir.path().string());
  ProcessResult r = run_check(dir, {"-D", here + "\\NODE1\\door32.sys", "vorlix.ctl"});
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{
                here + "\\NODE1\\door32.sys:2: note: handle 1234 must be a connected socket "
                       "(telnet) that the host lets the door inherit; that can only be checked "
                       "when the door runs",
                "vorlix.ctl: no problems found",
            }))
      << r.err;
  EXPECT_EQ(r.exit_code, 0);
  r = run_check(dir, {"-D", "node2\\door32.sys", "vorlix.ctl"});
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{
                "node2\\door32.sys:2: error: handle \"COM1\" is no handle number; the door "
                "cannot open the caller's line",
                "vorlix.ctl: 1 error, 0 warnings (relative paths taken from " + here + ")",
            }))
      << r.err;
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace vorlix::testing
