// The door's paths on Windows: VORLIX.EXE under wine finds vorlix.ctl
// beside itself (the last three characters of its own path replaced, the
// name in any case), and DOORINFO, -D and FILETOCHECK take drive letters,
// backslashes, names in any case and wildcards. Each case runs beside the
// Linux door on the same folder, with the paths as Linux writes them: where
// the Linux door stops at a check with a message, the Windows door gives
// the same bytes; where it gets past the checks, so does the Windows door.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

namespace fs = std::filesystem;

// A door folder: the door (its own name as a host may spell it), its
// configuration with no strings to show, and a node folder holding the
// door information file and a busy flag.
class DoorFolder {
 public:
  DoorFolder() {
    fs::create_directories(dir_.path() / "BBS" / "Nodes" / "n1");
    write_file(dir_.path() / "BBS" / "Nodes" / "n1" / "dorinfo1.def",
               "VORLIX DEMO BBS\r\nJOHN\r\nSYSOP\r\nCOM0\r\n38400 BAUD,N,8,1\r\n0\r\nJANE\r\n"
               "CALLER\r\nSPRINGFIELD, IL\r\n1\r\n30\r\n45\r\n");
    write_file(dir_.path() / "BBS" / "Nodes" / "n1" / "BUSY.FLG", "");
  }
  [[nodiscard]] const fs::path& path() const { return dir_.path(); }
  // The folder as a Windows program names it (Z: is the Linux root).
  [[nodiscard]] std::string windows_path() const {
    std::string text = "Z:" + dir_.path().string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }
  void configure(const std::string& name, const std::string& doorinfo,
                 const std::string& file_to_check) const {
    write_file(dir_.path() / name, "[MAIN]\r\nSTRINGANZ=0\r\nDOORINFO=" + doorinfo +
                                       "\r\nFILETOCHECK=" + file_to_check + "\r\nSTARTCLS=N\r\n");
  }

 private:
  TempDir dir_;
};

struct Run {
  std::string doorinfo;
  std::string file_to_check;
  std::vector<std::string> args;
};

struct Case {
  const char* what;
  Run on_linux;
  Run on_windows;
};

// The configurations of a case, in folders of their own.
struct Doors {
  DoorFolder on_linux;
  DoorFolder on_windows;
};

TEST(WindowsDoorPaths, DoorInfoMinusDAndFileToCheckTakeWindowsPaths) {
  // Each case in folders of its own: a door that stops at a check with a
  // message pauses before it ends, so all cases run at once.
  constexpr std::size_t kCases = 9;
  std::vector<Doors> doors(kCases);
  const auto linux_dir = [&](std::size_t i) { return doors[i].on_linux.path().string(); };
  const auto windows_dir = [&](std::size_t i) { return doors[i].on_windows.windows_path(); };
  const std::vector<Case> cases = {
      {"DOORINFO with a drive letter and backslashes, in another case",
       {linux_dir(0) + "/BBS/Nodes/n1/dorinfo1.def", "", {"/L"}},
       {windows_dir(0) + "\\BBS\\NODES\\N1\\DORINFO1.DEF", "", {"/L"}}},
      {"DOORINFO from the current drive's root",
       {linux_dir(1) + "/BBS/Nodes/n1/dorinfo1.def", "", {"/L"}},
       {windows_dir(1).substr(2) + "\\bbs\\nodes\\n1\\dorinfo1.def", "", {"/L"}}},
      {"DOORINFO that is not there",
       {"BBS/Nodes/n1/missing.def", "", {"/L"}},
       {"BBS\\Nodes\\n1\\missing.def", "", {"/L"}}},
      {"-D with backslashes",
       {"nothing", "", {"-D", "BBS/Nodes/n1/dorinfo1.def", "/L"}},
       {"nothing", "", {"-D", "bbs\\nodes\\N1\\dorinfo1.def", "/L"}}},
      {"-D with a drive letter",
       {"nothing", "", {"-D", linux_dir(4) + "/BBS/Nodes/n1/dorinfo1.def", "/L"}},
       {"nothing", "", {"-D", windows_dir(4) + "\\BBS\\Nodes\\n1\\DorInfo1.Def", "/L"}}},
      {"FILETOCHECK with a wildcard folder, names in another case",
       {"BBS/Nodes/n1/dorinfo1.def", "BBS/Nodes/*/BUSY.*", {"/L"}},
       {"BBS\\Nodes\\n1\\dorinfo1.def", "bbs\\nodes\\*\\busy.*", {"/L"}}},
      {"FILETOCHECK with a drive letter",
       {"BBS/Nodes/n1/dorinfo1.def", linux_dir(6) + "/BBS/Nodes/n?/BUSY.FLG", {"/L"}},
       {"BBS\\Nodes\\n1\\dorinfo1.def", windows_dir(6) + "\\BBS\\Nodes\\n?\\BUSY.FLG", {"/L"}}},
      {"FILETOCHECK that matches nothing",
       {"BBS/Nodes/n1/dorinfo1.def", "BBS/Nodes/*/FREE.*", {"/L"}},
       {"BBS\\Nodes\\n1\\dorinfo1.def", windows_dir(7) + "\\bbs\\nodes\\*\\free.*", {"/L"}}},
      {"FILETOCHECK naming a folder with a trailing backslash",
       {"BBS/Nodes/n1/dorinfo1.def", "BBS/Nodes/", {"/L"}},
       {"BBS\\Nodes\\n1\\dorinfo1.def", "bbs\\NODES\\", {"/L"}}},
  };
  ASSERT_EQ(cases.size(), kCases);
  std::vector<std::unique_ptr<Process>> linux_runs;
  std::vector<std::unique_ptr<Process>> windows_runs;
  for (std::size_t i = 0; i < kCases; ++i) {
    const Case& c = cases[i];
    const DoorFolder& l = doors[i].on_linux;
    const DoorFolder& w = doors[i].on_windows;
    fs::copy_file(program_path("vorlix"), l.path() / "vorlix");
    fs::copy_file(wine::windows_build() + "/vorlix.exe", w.path() / "VORLIX.EXE");
    l.configure("vorlix.CTL", c.on_linux.doorinfo, c.on_linux.file_to_check);
    w.configure("vorlix.ctl", c.on_windows.doorinfo, c.on_windows.file_to_check);
    ProcessOptions lo;
    lo.program = (l.path() / "vorlix").string();
    lo.args = c.on_linux.args;
    lo.cwd = l.path();
    linux_runs.push_back(std::make_unique<Process>(lo));
    ProcessOptions wo =
        wine::program_options((w.path() / "VORLIX.EXE").string(), c.on_windows.args);
    wo.cwd = w.path();
    windows_runs.push_back(std::make_unique<Process>(wo));
  }
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].what);
    const ProcessResult on_linux = linux_runs[i]->wait();
    const ProcessResult on_windows = windows_runs[i]->wait();
    if (on_linux.exit_code != 0 || on_windows.exit_code == 0) {
      // Stopped by the same check, or past them all alike.
      EXPECT_EQ(on_windows.exit_code, on_linux.exit_code) << on_windows.out;
      EXPECT_EQ(on_windows.out, on_linux.out);
    } else {
      // Past the checks (the words of the door information file's and
      // FILETOCHECK's checks are absent), ended further on.
      EXPECT_EQ(on_linux.out, "");
      EXPECT_EQ(on_windows.out.find("\xc6\x92I\xc2\xa3\xce\xb5T"), std::string::npos)
          << on_windows.out;
      EXPECT_EQ(on_windows.out.find("SUPPORT"), std::string::npos) << on_windows.out;
    }
  }
}

}  // namespace
}  // namespace vorlix::testing
