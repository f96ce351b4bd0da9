// The Windows door (vorlix.exe under wine) on each kind of caller's line a
// Windows host hands it, against the Linux door of this build on the same
// kind of line with the same configuration: the caller gets the same bytes
// and the run ends with the same code. The lines: the socket of DOOR32.SYS
// comm type 2 (the test host accepts the caller on loopback TCP and starts
// the door with it inherited), COMn named by DORINFO1.DEF or DOOR.SYS on a
// pseudo-terminal of the test's own, the standard handles ([PORTS]
// COM1=STDIO) and a local call (comm type 0). A hang-up inside a long pause
// ends both doors alike, long before the pause would.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "e2e/installed_door.h"
#include "support/wine.h"
#include "wine/door_runs.h"

namespace vorlix::testing {
namespace {

using namespace door_runs;
using Colours = std::vector<std::pair<std::string, std::string>>;

const Colours kColours = {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLACK"}};
// 255 is a blank in code page 437: doubled on a telnet socket.
const std::string kText = std::string("Glow") + '\xff' + "on";

struct Case {
  const char* name;
  DoorSetup setup;
};

const Case kCases[] = {
    {"two steps after a clear", {"STARTCLS=Y\r\n", "1", string_section(1, kText, 10, 5, kColours)}},
    {"a UTF-8 caller",
     {"CHARSET=UTF-8\r\n", "1", string_section(1, "\xdb\xb2" + kText, 10, 5, kColours)}},
    {"display codes and two sections",
     {"", "1",
      string_section(1, "One", 1, 1, {{"CLS", "BG_CYAN"}, {"FG_YELLOW", "CLREOL"}}) +
          string_section(2, "Two", 70, 25, {{"FG_LIGHTGREEN", "CUR_BACK"}, {"FG_BLINK", "BG_RED"}}),
      2}},
    {"a refused graphics mode", {"", "0", string_section(1, kText, 10, 5, kColours)}},
};

TEST(WindowsDoorSocket, TheCallerGetsTheLinuxDoorsBytes) {
  for (const Line line : {Line::door32_socket, Line::stdio_socket, Line::stdio_pipe}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(line));
      const CallerRun linux_run = run_door(Door::linux_door, c.setup, line);
      EXPECT_FALSE(linux_run.caller_bytes.empty() && c.setup.graphics != "0")
          << "the Linux door sent nothing";
      EXPECT_EQ(run_door(Door::windows_door, c.setup, line), linux_run);
    }
  }
}

// The ports are the test's pseudo-terminals: the tests that map one never
// run at once (wine_com_ports, CMakeLists.txt).
TEST(WindowsDoorSerial, TheCallerGetsTheLinuxDoorsBytes) {
  for (const Line line : {Line::serial_dorinfo, Line::serial_door_sys_com10, Line::door32_serial}) {
    for (const Case& c : {kCases[0], kCases[1]}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(line));
      const CallerRun linux_run = run_door(Door::linux_door, c.setup, line);
      EXPECT_FALSE(linux_run.caller_bytes.empty());
      EXPECT_EQ(run_door(Door::windows_door, c.setup, line), linux_run);
    }
  }
}

// A hang-up 200 ms into a pause of 9999 ms: both doors end with exit 1
// and the same bytes; the Windows door long before the pause would have
// ended (the margin is for a loaded machine: this is no measurement).
void expect_hang_up_ends_the_pause(Line line) {
  const DoorSetup s{"", "1", string_section(1, "Glow", 1, 1, kColours, 9999)};
  const std::string first_step = step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "Glow");
  const CallerRun linux_run = run_door(Door::linux_door, s, line, first_step);
  EXPECT_EQ(linux_run.exit_code, 1);
  const CallerRun windows_run = run_door(Door::windows_door, s, line, first_step);
  EXPECT_EQ(windows_run, linux_run);
  EXPECT_LT(windows_run.ms_after_hang_up, 4000);
}

TEST(WindowsDoorSocket, AHangUpInsideAPauseEndsTheRunAsOnLinux) {
  for (const Line line : {Line::door32_socket, Line::stdio_socket}) {
    SCOPED_TRACE(name_of(line));
    expect_hang_up_ends_the_pause(line);
  }
}

TEST(WindowsDoorSerial, AHangUpInsideAPauseEndsTheRunAsOnLinux) {
  for (const Line line : {Line::serial_dorinfo, Line::door32_serial}) {
    SCOPED_TRACE(name_of(line));
    expect_hang_up_ends_the_pause(line);
  }
}

// A handle that DOOR32.SYS names but that is not open in the door, or not
// of the kind its comm type says: the port message, as the Linux door
// gives for such a descriptor, and nothing to the caller. The message
// names the handle as the file does; the Linux door's names the same
// number where it can (987654) and 9 where its descriptor is 9.
struct RefusedHandle {
  const char* name;
  std::vector<std::string> host_args;
  const char* comm;  // for the Linux door
  enum { nothing, pipe, socket } inherit;
};

void PrintTo(const RefusedHandle& c, std::ostream* os) {
  *os << c.name;
}

const RefusedHandle kRefusedHandles[] = {
    {"NotOpen", {"--handle", "987654"}, "2", RefusedHandle::nothing},
    {"PipeWhereASocketIsDue", {"--pipe"}, "2", RefusedHandle::pipe},
    {"SocketWhereASerialPortIsDue", {"--comm", "1"}, "1", RefusedHandle::socket},
};

class WindowsDoorRefused : public ::testing::TestWithParam<RefusedHandle> {};

TEST_P(WindowsDoorRefused, TheHandleGetsThePortMessageAsOnLinux) {
  const RefusedHandle& c = GetParam();
  const std::string config = InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DOOR32.SYS\r\n", "",
                                                   string_section(1, kText, 1, 1, kColours));

  InstalledDoor linux_door("glow");
  linux_door.write_config(config);
  const std::string linux_handle = c.inherit == RefusedHandle::nothing ? "987654" : "9";
  linux_door.dir().write("DOOR32.SYS", door32(c.comm, linux_handle, "1"));
  ProcessOptions o = linux_door.options();
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const UniqueFd reader(fds[0]);
  const UniqueFd writer(fds[1]);
  TcpPair tcp;
  if (c.inherit == RefusedHandle::pipe) o.inherit = {{writer.get(), 9}};
  if (c.inherit == RefusedHandle::socket) o.inherit = {{tcp.host.get(), 9}};
  const ProcessResult linux_run = run_process(o);
  EXPECT_EQ(linux_run.exit_code, 1);
  EXPECT_NE(linux_run.out.find("CσMPσRT >> HANDLE " + linux_handle + " <<"), std::string::npos)
      << linux_run.out;

  InstalledDoor windows_door("GLOW.EXE", wine::windows_build() + "/vorlix.exe");
  windows_door.write_config(config);
  std::vector<std::string> args = c.host_args;
  args.push_back(windows_door.path());
  o = wine::program_options(wine::windows_program("door_host"), args);
  o.cwd = windows_door.dir().path();
  o.capture_err = true;
  Process host(o);
  ASSERT_TRUE(host.wait_for_output("\n"));
  SocketCaller caller(connect_to(std::stoi(host.output().substr(5))));
  const ProcessResult windows_run = host.wait();
  caller.read_until({});
  EXPECT_EQ(caller.received(), "");
  EXPECT_EQ(windows_run.exit_code, 1) << windows_run.err;
  // The host's own first line, then the door's screen; the handle's number
  // as the Linux door's.
  std::string screen = windows_run.out.substr(windows_run.out.find('\n') + 1);
  const std::string door32_text = read_file(windows_door.dir().file("DOOR32.SYS"));
  const std::size_t line2 = door32_text.find("\r\n") + 2;
  const std::string handle = door32_text.substr(line2, door32_text.find("\r\n", line2) - line2);
  const std::string named = "HANDLE " + handle + " <<";
  const std::size_t at = screen.find(named);
  ASSERT_NE(at, std::string::npos) << screen;
  screen.replace(at, named.size(), "HANDLE " + linux_handle + " <<");
  EXPECT_EQ(screen, linux_run.out);
}

INSTANTIATE_TEST_SUITE_P(Handles, WindowsDoorRefused, ::testing::ValuesIn(kRefusedHandles),
                         [](const ::testing::TestParamInfo<RefusedHandle>& test) {
                           return std::string(test.param.name);
                         });

// Comm type 0: no caller's line at all; the operator's screen (standard
// output, a pipe here) shows the presentation as the Linux door's does.
TEST(WindowsDoorLocal, ALocalCallOfDoor32RunsWithoutALine) {
  const DoorSetup& s = kCases[0].setup;
  const std::string config =
      InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DOOR32.SYS\r\n" + s.main, "", s.sections);
  InstalledDoor linux_door("glow");
  linux_door.write_config(config);
  linux_door.dir().write("DOOR32.SYS", door32("0", "0", "1"));
  ProcessOptions o = linux_door.options();
  o.capture_err = true;
  const ProcessResult linux_run = run_process(o);
  EXPECT_EQ(linux_run.exit_code, 0) << linux_run.err;
  EXPECT_NE(linux_run.out.find("Glow"), std::string::npos) << linux_run.out;

  InstalledDoor windows_door("GLOW.EXE", wine::windows_build() + "/vorlix.exe");
  windows_door.write_config(config);
  o = wine::program_options(wine::windows_program("door_host"), {"--local", windows_door.path()});
  o.cwd = windows_door.dir().path();
  o.capture_err = true;
  const ProcessResult windows_run = run_process(o);
  EXPECT_EQ(windows_run.exit_code, 0) << windows_run.err;
  EXPECT_EQ(windows_run.out, linux_run.out);
}

}  // namespace
}  // namespace vorlix::testing
