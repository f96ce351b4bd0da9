// A cross-built door under its emulator (qemu-user), in the cross builds
// alone: the caller gets exactly the bytes that the machine's own door
// (VORLIX_REFERENCE_DOOR) sends for the same configuration, on a
// pseudo-terminal and on a door32.sys socket, also when the caller hangs up
// inside a pause; and a pause waits in the kernel, as on the machine's own
// door: a few wait calls under the emulator's -strace, and next to no
// processor time.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/installed_door.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Colours = std::vector<std::pair<std::string, std::string>>;

// The two doors, each installed as a host installs it.
const std::string kReference = VORLIX_REFERENCE_DOOR;
const std::string kEmulator = VORLIX_EMULATOR;

// A connected pair of TCP sockets on loopback: the caller's end and the
// end the host hands the door.
struct TcpCall {
  TcpCall() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      throw std::runtime_error("listen");
    caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("connect");
    host = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  TcpCall(const TcpCall&) = delete;
  TcpCall& operator=(const TcpCall&) = delete;
  ~TcpCall() {
    hang_up();
    if (host >= 0) ::close(host);
  }
  // What has reached the caller, waiting up to `limit` for `text` when
  // given; else what came until the line was quiet for 300 ms.
  std::string read(const std::string& text = {}, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (caller >= 0 && std::chrono::steady_clock::now() < deadline) {
      if (!text.empty() && received.find(text) != std::string::npos) break;
      pollfd p{caller, POLLIN, 0};
      if (::poll(&p, 1, 300) <= 0) {
        if (text.empty()) break;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::recv(caller, buf, sizeof buf, 0);
      if (n <= 0) break;
      received.append(buf, static_cast<std::size_t>(n));
    }
    return received;
  }
  void hang_up() {
    if (caller >= 0) ::close(caller);
    caller = -1;
  }
  int caller = -1;
  int host = -1;
  std::string received;
};

enum class Line { pty, door32_socket };

// One run of a door: how it ended, what the operator's screen showed (as
// text) and what the caller received.
struct CallerRun {
  int exit_code = -1;
  std::string operator_text;
  std::string caller_bytes;
};

bool operator==(const CallerRun& a, const CallerRun& b) {
  return a.exit_code == b.exit_code && a.operator_text == b.operator_text &&
         a.caller_bytes == b.caller_bytes;
}

void PrintTo(const CallerRun& r, std::ostream* os) {
  *os << "exit " << r.exit_code << ", operator " << ::testing::PrintToString(r.operator_text)
      << ", caller " << ::testing::PrintToString(r.caller_bytes);
}

// The configuration's [MAIN] lines, the door file's graphics mode and the
// rest of the configuration, for both kinds of line.
struct DoorSetup {
  std::string main;  // beyond STRINGANZ and DOORINFO
  std::string graphics;
  std::string sections;
  int strings = 1;
};

// Runs the door `program` once on the line; when hang_up_after is given,
// the caller hangs up once those bytes have arrived.
CallerRun run_door(const std::string& program, const DoorSetup& s, Line line,
                   const std::optional<std::string>& hang_up_after = std::nullopt) {
  InstalledDoor door("glow", program);
  std::string main = "STRINGANZ=" + std::to_string(s.strings) + "\r\n" + s.main;
  std::string com1;
  auto o = door.options();
  std::optional<PtyCaller> pty;
  std::optional<TcpCall> tcp;
  if (line == Line::pty) {
    pty.emplace();
    com1 = pty->slave_path();
    main += "DOORINFO=DORINFO1.DEF\r\n";
    door.write_door_file("COM1", s.graphics);
  } else {
    tcp.emplace();
    o.inherit = {{tcp->host, 7}};
    main += "DOORINFO=door32.sys\r\n";
    door.dir().write("door32.sys", door32("2", "7", s.graphics));
  }
  door.write_config(InstalledDoor::config(main, com1, s.sections));
  Process p(o);
  if (hang_up_after) {
    const bool arrived = pty ? pty->wait_for(*hang_up_after)
                             : tcp->read(*hang_up_after).find(*hang_up_after) != std::string::npos;
    EXPECT_TRUE(arrived);
    std::this_thread::sleep_for(200ms);  // inside the pause that follows
    if (pty)
      pty->hang_up();
    else
      tcp->hang_up();
  }
  const ProcessResult r = p.wait();
  CallerRun run{r.exit_code, r.out, {}};
  if (hang_up_after)
    run.caller_bytes = pty ? pty->received() : tcp->received;
  else
    run.caller_bytes = pty ? pty->received_after_exit() : tcp->read();
  return run;
}

const Colours kColours = {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLACK"}};
const std::string kText = std::string("Glow") + '\xff' + "on";  // 255: doubled on telnet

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
    {"a missing key in the second section",
     {"", "1", string_section(1, kText, 10, 5, kColours) + "[STRING_2]\r\nSTRING=Lost\r\n", 2}},
    {"a refused graphics mode", {"", "0", string_section(1, kText, 10, 5, kColours)}},
};

TEST(ReferenceDoor, TheCallerGetsTheBytesOfTheMachinesOwnDoor) {
  for (const Line line : {Line::pty, Line::door32_socket}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (line == Line::pty ? ", pseudo-terminal" : ", socket"));
      const CallerRun reference = run_door(kReference, c.setup, line);
      EXPECT_FALSE(reference.caller_bytes.empty() && c.setup.graphics != "0")
          << "the reference door sent nothing";
      EXPECT_EQ(run_door(program_path("vorlix"), c.setup, line), reference);
    }
  }
}

TEST(ReferenceDoor, AHangUpInsideAPauseEndsBothDoorsAlike) {
  const DoorSetup s{"", "1", string_section(1, "Glow", 1, 1, kColours, 9999)};
  const std::string first_step = step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "Glow");
  for (const Line line : {Line::pty, Line::door32_socket}) {
    SCOPED_TRACE(line == Line::pty ? "pseudo-terminal" : "socket");
    const CallerRun reference = run_door(kReference, s, line, first_step);
    EXPECT_EQ(reference.exit_code, 1);
    EXPECT_EQ(run_door(program_path("vorlix"), s, line, first_step), reference);
  }
}

// The processor time of the ended children so far, in milliseconds.
long long children_cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  const auto ms = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// The door under the emulator on a pseudo-terminal caller, with the
// emulator's own arguments before the program: its processor time (the
// emulator's and the door's) and its standard error.
struct Emulated {
  ProcessResult result;
  long long cpu_ms = 0;
};
Emulated run_emulated(const std::vector<std::string>& emulator_args, int delay_colors,
                      int delay_strings, int steps) {
  InstalledDoor door("glow");
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  Colours colours;
  for (int i = 0; i < steps; ++i) colours.push_back(kColours[i % 2]);
  door.write_config(
      InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", caller.slave_path(),
                            string_section(1, "Glow", 1, 1, colours, delay_colors, delay_strings)));
  ProcessOptions o = door.options();
  o.program = kEmulator;
  o.args = emulator_args;
  o.args.push_back(door.path());
  o.capture_err = true;
  const long long before = children_cpu_ms();
  Emulated run{run_process(o), 0};
  run.cpu_ms = children_cpu_ms() - before;
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err.substr(0, 2000);
  return run;
}

// The wait calls of a -strace log: the pause's ppoll(2) and the sleep to its
// deadline (the names of 32-bit systems with 64-bit time included). A
// poll(2) without a time-out, the carrier's check, is no wait: the C
// library of arm64 makes it a ppoll without a signal mask, whose size (the
// fifth argument) is 0, where the door's own ppoll gives the mask's size.
int wait_calls(const std::string& strace) {
  int count = 0;
  std::istringstream lines(strace);
  for (std::string l; std::getline(lines, l);) {
    for (const char* call : {" ppoll(", " ppoll_time64("}) {
      const std::size_t at = l.find(call);
      if (at == std::string::npos) continue;
      std::istringstream args(l.substr(at + std::strlen(call)));
      std::string arg;
      for (int i = 0; i < 5 && std::getline(args, arg, ','); ++i) {
      }
      if (arg != "0") ++count;
    }
    for (const char* call : {" clock_nanosleep(", " clock_nanosleep_time64(", " nanosleep("})
      if (l.find(call) != std::string::npos) ++count;
  }
  return count;
}

// Eight steps of 250 ms and a last pause of 40 ms: a pause of 100 ms or
// less is at most 2 wait calls (the ppoll, then a sleep for what its early
// end left), and a longer one wakes besides every 100 ms to ask for the
// caller. A door whose ppoll got a time-out of whole seconds (the 32-bit
// ppoll given a 64-bit timespec) would call it again and again.
TEST(EmulatedPause, APauseWaitsInAFewCallsAndTakesNoProcessorTime) {
  constexpr int kSteps = 8;
  constexpr int kDelay = 250;
  constexpr int kLast = 40;
  const int allowed = kSteps * (2 + kDelay / 100) + (2 + kLast / 100);
  const Emulated traced = run_emulated({"-strace"}, kDelay, kLast, kSteps);
  EXPECT_GT(wait_calls(traced.result.err), kSteps) << "the -strace log names no pause";
  EXPECT_LE(wait_calls(traced.result.err), allowed);

  // The processor time beyond the same run without pauses (the emulator's
  // start-up, its translation of the door and the door's own work), each
  // the least of two runs.
  const auto least = [&](int delay, int last) {
    return std::min(run_emulated({}, delay, last, kSteps).cpu_ms,
                    run_emulated({}, delay, last, kSteps).cpu_ms);
  };
  const long long paused = least(kDelay, kLast);
  const long long unpaused = least(0, 0);
  const long long pauses_ms = kSteps * kDelay + kLast;
  EXPECT_LE(paused - unpaused, pauses_ms / 20)
      << paused << " ms with the pauses, " << unpaused << " ms without";
}

}  // namespace
}  // namespace vorlix::testing
