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

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Colours = std::vector<std::pair<std::string, std::string>>;

// What a caller on a socket receives, read until the far end closes, the
// text has come or the line stays quiet (once the door has ended).
class SocketCaller {
 public:
  explicit SocketCaller(UniqueFd fd) : fd_(std::move(fd)) {}
  bool read_until(const std::string& text, std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    while (fd_.get() >= 0 && Clock::now() < deadline) {
      if (!text.empty() && received_.find(text) != std::string::npos) return true;
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, 300) <= 0) {
        if (text.empty()) return true;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::read(fd_.get(), buf, sizeof buf);
      if (n <= 0) return text.empty();
      received_.append(buf, static_cast<std::size_t>(n));
    }
    return text.empty() || received_.find(text) != std::string::npos;
  }
  void hang_up() { fd_.reset(); }
  [[nodiscard]] const std::string& received() const { return received_; }

 private:
  UniqueFd fd_;
  std::string received_;
};

UniqueFd connect_to(int port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  return s;
}

// A connected pair on loopback TCP for the Linux door: the caller's end
// and the host's end, which the door inherits.
struct TcpPair {
  TcpPair() {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener.get(), 1) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("listen");
    caller = connect_to(ntohs(a.sin_port));
    host = UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  }
  UniqueFd caller;
  UniqueFd host;
};

enum class Door { linux_door, windows_door };
enum class Line {
  door32_socket,
  door32_serial,
  serial_dorinfo,
  serial_door_sys_com10,
  stdio_socket,
  stdio_pipe
};

const char* name_of(Line line) {
  switch (line) {
    case Line::door32_socket:
      return "a DOOR32.SYS socket";
    case Line::door32_serial:
      return "a DOOR32.SYS serial port";
    case Line::serial_dorinfo:
      return "COM1 of DORINFO1.DEF";
    case Line::serial_door_sys_com10:
      return "COM10: of DOOR.SYS";
    case Line::stdio_socket:
      return "STDIO on a socket";
    case Line::stdio_pipe:
      return "STDIO on a pipe";
  }
  return "?";
}

// The configuration's [MAIN] lines beyond STRINGANZ and DOORINFO, the door
// file's graphics mode and the sections.
struct DoorSetup {
  std::string main;
  std::string graphics;
  std::string sections;
  int strings = 1;
};

struct CallerRun {
  int exit_code = -1;
  std::string caller_bytes;
  double ms_after_hang_up = 0;  // from the hang-up to the end, when asked for one
};

bool operator==(const CallerRun& a, const CallerRun& b) {
  return a.exit_code == b.exit_code && a.caller_bytes == b.caller_bytes;
}

void PrintTo(const CallerRun& r, std::ostream* os) {
  *os << "exit " << r.exit_code << ", caller " << ::testing::PrintToString(r.caller_bytes);
}

// The door file of a line: its name and text. The Linux door's serial
// line is COM1 of DORINFO1.DEF, which [PORTS] names.
std::pair<std::string, std::string> door_file_of(Door which, Line line,
                                                 const std::string& graphics) {
  if (line == Line::door32_socket) return {"DOOR32.SYS", door32("2", "7", graphics)};
  if (line == Line::door32_serial && which == Door::windows_door) return {"DOOR32.SYS", {}};
  if (line == Line::serial_door_sys_com10 && which == Door::windows_door)
    return {"DOOR.SYS", door_sys("COM10:", graphics == "1" ? "GR" : "NG")};
  return {"DORINFO1.DEF", door_file("COM1", graphics)};
}

// One run of a door on the line; when hang_up_after is given, the caller
// hangs up 200 ms after those bytes have come (inside the pause that
// follows).
CallerRun run_door(Door which, const DoorSetup& s, Line line,
                   const std::optional<std::string>& hang_up_after = std::nullopt) {
  const bool windows = which == Door::windows_door;
  InstalledDoor door(windows ? "GLOW.EXE" : "glow",
                     windows ? wine::windows_build() + "/vorlix.exe" : std::string());
  const auto [file_name, file_text] = door_file_of(which, line, s.graphics);
  const std::string main =
      "STRINGANZ=" + std::to_string(s.strings) + "\r\nDOORINFO=" + file_name + "\r\n" + s.main;
  const bool serial = line == Line::serial_dorinfo || line == Line::serial_door_sys_com10 ||
                      line == Line::door32_serial;
  const bool stdio = line == Line::stdio_socket || line == Line::stdio_pipe;
  std::optional<PtyCaller> pty;
  std::optional<wine::ComPort> com;
  std::string com1;  // [PORTS] COM1
  if (serial) {
    pty.emplace();
    // The Windows door opens \\.\COMn itself.
    if (windows)
      com.emplace(line == Line::serial_door_sys_com10 ? 10 : 1, pty->slave_path());
    else
      com1 = pty->slave_path();
  }
  if (stdio) com1 = "STDIO";
  door.write_config(InstalledDoor::config(main, com1, s.sections));
  // The test host starts the Windows door on these lines, and writes
  // DOOR32.SYS for it (which a STDIO line's door file leaves unread).
  const bool hosted =
      windows && (line == Line::door32_socket || line == Line::door32_serial || stdio);
  if (!hosted || stdio) door.dir().write(file_name, file_text);

  ProcessOptions o;
  std::optional<SocketCaller> caller;
  std::optional<TcpPair> tcp;
  UniqueFd stdio_end;
  if (hosted) {
    // The test host accepts the caller (or opens COM1) and writes
    // DOOR32.SYS itself.
    std::vector<std::string> args = {"--emulation", s.graphics};
    if (line == Line::door32_serial) args.insert(args.end(), {"--serial", "COM1"});
    if (line == Line::stdio_socket) args.emplace_back("--stdio");
    if (line == Line::stdio_pipe) args.emplace_back("--stdio-pipe");
    args.push_back(door.path());
    o = wine::program_options(wine::windows_program("door_host"), args);
  } else if (windows) {
    o = wine::program_options(door.path(), {});
  } else {
    o = door.options();
  }
  o.cwd = door.dir().path();
  o.capture_err = true;
  o.timeout = 60s;
  if (!windows && line == Line::door32_socket) {
    tcp.emplace();
    o.inherit = {{tcp->host.get(), 7}};
    caller.emplace(std::move(tcp->caller));
  } else if (!windows && stdio) {
    int fds[2];
    if (line == Line::stdio_socket) {
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
      stdio_end = UniqueFd(fds[0]);
      caller.emplace(UniqueFd(fds[1]));
      o.stdin_fd = stdio_end.get();
    } else {
      if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      stdio_end = UniqueFd(fds[1]);
      caller.emplace(UniqueFd(fds[0]));
    }
    o.stdout_fd = stdio_end.get();
  }
  Process p(o);
  stdio_end.reset();
  if (windows && !serial) {
    // The host's "port N" line, then the call.
    if (!p.wait_for_output("\n")) throw std::runtime_error("the host tells no port");
    caller.emplace(connect_to(std::stoi(p.output().substr(5))));
  }
  Clock::time_point hung_up{};
  if (hang_up_after) {
    const bool arrived = pty ? pty->wait_for(*hang_up_after) : caller->read_until(*hang_up_after);
    EXPECT_TRUE(arrived) << "the bytes before the pause never came";
    std::this_thread::sleep_for(200ms);
    hung_up = Clock::now();
    if (pty)
      pty->hang_up();
    else
      caller->hang_up();
  }
  const ProcessResult r = p.wait();
  CallerRun run{r.exit_code, {}, 0};
  if (hang_up_after) {
    run.ms_after_hang_up =
        std::chrono::duration<double, std::milli>(Clock::now() - hung_up).count();
    run.caller_bytes = pty ? pty->received() : caller->received();
  } else if (pty) {
    run.caller_bytes = pty->received_after_exit();
  } else {
    caller->read_until({});
    run.caller_bytes = caller->received();
  }
  if (windows && r.exit_code != 0 && r.exit_code != 1) ADD_FAILURE() << r.err;
  return run;
}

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
