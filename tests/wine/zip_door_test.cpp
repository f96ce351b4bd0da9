// The door from the build's zip, set up as a sysop sets it up on Windows:
// the zip unpacked, vorlix.CTL written beside vorlix.exe, and the door
// started by a host, with the caller's socket named by DOOR32.SYS (comm
// type 2), or by DOOR.SYS naming COM1. The caller gets the bytes the Linux
// door of this build sends for the same configuration, and both runs end
// with the same code.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/installed_door.h"
#include "support/door_files.h"
#include "wine/door_runs.h"

namespace vorlix::testing {
namespace {

using namespace door_runs;

const std::vector<std::pair<std::string, std::string>> kColours = {{"FG_RED", "BG_BLUE"},
                                                                   {"FG_WHITE", "BG_BLACK"}};
// 255 is a blank in code page 437: doubled on a telnet socket.
const std::string kText = std::string("Glow") + '\xff' + "on";

struct ZipCase {
  const char* name;
  Line line;
  DoorSetup setup;
  std::optional<std::string> hang_up_after;  // the caller hangs up inside the pause after these
};

const ZipCase kZipCases[] = {
    {"two steps after a clear",
     Line::door32_socket,
     {"STARTCLS=Y\r\n", "1", string_section(1, kText, 10, 5, kColours)},
     std::nullopt},
    {"a UTF-8 caller",
     Line::door32_socket,
     {"CHARSET=UTF-8\r\n", "1", string_section(1, "\xdb\xb2" + kText, 10, 5, kColours)},
     std::nullopt},
    {"a hang-up inside a pause of 9999 ms",
     Line::door32_socket,
     {"", "1", string_section(1, "Glow", 1, 1, kColours, 9999)},
     step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "Glow")},
    {"two steps after a clear",
     Line::serial_door_sys,
     {"STARTCLS=Y\r\n", "1", string_section(1, kText, 10, 5, kColours)},
     std::nullopt},
};

void expect_the_linux_doors_run(const UnpackedZip& zip, const ZipCase& c) {
  SCOPED_TRACE(std::string(c.name) + ", " + name_of(c.line));
  const CallerRun linux_run = run_door(Door::linux_door, c.setup, c.line, c.hang_up_after);
  EXPECT_FALSE(linux_run.caller_bytes.empty()) << "the Linux door sent nothing";
  const CallerRun windows_run =
      run_door(Door::windows_door, c.setup, c.line, c.hang_up_after,
               DoorFolder{zip.folder(), zip.file("vorlix.exe"), "vorlix.CTL"});
  EXPECT_EQ(windows_run, linux_run);
  if (c.hang_up_after) {
    EXPECT_EQ(windows_run.exit_code, 1);
  }
}

TEST(WindowsZip, TheUnpackedDoorGivesACallerOnASocketTheLinuxDoorsBytes) {
  const UnpackedZip zip;
  for (const ZipCase& c : kZipCases)
    if (c.line == Line::door32_socket) expect_the_linux_doors_run(zip, c);
}

// COM1 is the test's pseudo-terminal: the tests that map a port never run
// at once (wine_com_ports, CMakeLists.txt).
TEST(WindowsDoorSerial, TheUnpackedDoorGivesACallerOnCom1TheLinuxDoorsBytes) {
  const UnpackedZip zip;
  for (const ZipCase& c : kZipCases)
    if (c.line != Line::door32_socket) expect_the_linux_doors_run(zip, c);
}

}  // namespace
}  // namespace vorlix::testing
