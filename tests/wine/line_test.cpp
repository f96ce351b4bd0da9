// The caller's line of the Windows door under wine, alone (line_probe.exe
// over the door's own line library): a socket the test host hands down, a
// serial port on the test's pseudo-terminal, the standard handles; how a
// hang-up ends a pause and a write that waits for room, the stall limit,
// what is left to the host, what is refused, and a pause that never ends
// early. The times asked of a hang-up are far inside the pause or limit it
// ends: a loaded machine never fails them, a line that waits it out does.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One reported action of the probe: "pause ended 212.4 ms".
struct Report {
  std::string result;
  double ms = -1;
};

// The probe's reports by action, in order (an action may come again).
std::vector<std::pair<std::string, Report>> reports(const std::string& err) {
  std::vector<std::pair<std::string, Report>> all;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string action;
    Report r;
    words >> action >> r.result >> r.ms;
    all.emplace_back(action, r);
  }
  return all;
}

Report report_of(const std::string& err, const std::string& action) {
  for (const auto& [name, r] : reports(err))
    if (name == action) return r;
  return {"(none)", -1};
}

// A pause of 9999 ms that a hang-up 200 ms into it ended, with all the
// room a loaded machine may need.
constexpr double kFarInsideThePause = 3000;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The probe behind the test host: a caller on loopback TCP whom the host
// hands to the probe as DOOR32.SYS does (or as its standard handles).
class HostedProbe {
 public:
  HostedProbe(const std::vector<std::string>& host_args, const std::vector<std::string>& probe_args,
              int receive_buffer = 0) {
    std::vector<std::string> args = host_args;
    args.push_back(wine::windows_program("line_probe"));
    args.insert(args.end(), probe_args.begin(), probe_args.end());
    ProcessOptions o = wine::program_options(wine::windows_program("door_host"), args);
    o.cwd = dir_.path();
    o.capture_err = true;
    host_.emplace(o);
    if (!host_->wait_for_output("\n")) throw std::runtime_error("the host tells no port");
    const std::string out = host_->output();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(out.substr(5))));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    caller_ = UniqueFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receive_buffer > 0)
      setsockopt(caller_.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (connect(caller_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("cannot call the host");
    connected_ = Clock::now();
  }

  // Reads until text has come (false after the limit).
  bool wait_for(const std::string& text, std::chrono::milliseconds limit = 20s) {
    const auto deadline = Clock::now() + limit;
    while (received_.find(text) == std::string::npos && Clock::now() < deadline) {
      pollfd p{caller_.get(), POLLIN, 50};
      if (poll(&p, 1, 50) != 1) continue;
      char buffer[4096];
      const ssize_t n = read(caller_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_.find(text) != std::string::npos;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(caller_.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  enum class HangUp { half_close, reset };
  // The caller hangs up; the time since the connection.
  double hang_up(HangUp how) {
    if (how == HangUp::reset) {
      const linger abort{1, 0};
      setsockopt(caller_.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      caller_.reset();
    } else {
      shutdown(caller_.get(), SHUT_WR);
    }
    return ms_since(connected_);
  }
  ProcessResult wait() { return host_->wait(); }
  Process& host() { return *host_; }

 private:
  TempDir dir_;
  std::optional<Process> host_;
  UniqueFd caller_;
  Clock::time_point connected_;
  std::string received_;
};

TEST(SocketLine, AHangUpEndsAPauseAtOnceAndLeavesWhatTheCallerTyped) {
  struct Case {
    const char* what;
    const char* typed;
    HostedProbe::HangUp how;
  };
  const Case cases[] = {
      {"a half-close", "", HostedProbe::HangUp::half_close},
      // The socket layer tells no FD_CLOSE while input lies unread.
      {"a half-close behind typed keys", "keys", HostedProbe::HangUp::half_close},
      {"a reset", "", HostedProbe::HangUp::reset},
  };
  for (const Case& c : cases) {
    HostedProbe probe({"--read-after"},
                      {"door32", "write:ready", "pause:9999", "carrier", "close"});
    ASSERT_TRUE(probe.wait_for("ready")) << c.what;
    if (*c.typed != '\0') probe.type(c.typed);
    std::this_thread::sleep_for(200ms);  // well inside the pause
    probe.hang_up(c.how);
    const ProcessResult r = probe.wait();
    EXPECT_EQ(r.exit_code, 0) << c.what << r.err;
    const Report pause = report_of(r.err, "pause");
    EXPECT_EQ(pause.result, "ended") << c.what;
    EXPECT_LT(pause.ms, kFarInsideThePause) << c.what;
    EXPECT_EQ(report_of(r.err, "carrier").result, "0") << c.what;
    if (*c.typed != '\0') {
      EXPECT_NE(r.out.find(std::string("caller typed ") + c.typed), std::string::npos)
          << c.what << ": the line read nothing of the caller's\n"
          << r.out;
    }
  }
}

TEST(SocketLine, TheHostGetsItsSocketBackBlockingAndWithoutTheDoorsEvents) {
  // The door's event selection makes the socket non-blocking, for the host
  // too; the host, reading after the door, must wait for the caller.
  HostedProbe probe({"--read-after"}, {"door32", "write:ready", "pause:50", "close"});
  ASSERT_TRUE(probe.wait_for("ready"));
  ASSERT_TRUE(probe.host().wait_for_output("door ended"));
  std::this_thread::sleep_for(300ms);
  probe.type("late");
  const ProcessResult r = probe.wait();
  EXPECT_NE(r.out.find("caller typed late"), std::string::npos) << r.out;
}

TEST(SocketLine, AWriteThatWaitsForRoomEndsAtAHangUpOrTheStallLimit) {
  struct Case {
    const char* what;
    const char* typed;
    bool hang_up;
    const char* stall_limit;
    const char* result;
  };
  const Case cases[] = {
      // The limit is far beyond the hang-up.
      {"a half-close", "", true, "20000", "lost"},
      {"a half-close behind typed keys", "keys", true, "20000", "lost"},
      {"a caller who reads nothing", "", false, "1000", "stalled"},
  };
  for (const Case& c : cases) {
    // Small buffers, so that a few writes fill the line.
    HostedProbe probe({}, {"--stall", c.stall_limit, "door32", "flood:100000000", "close"},
                      16 * 1024);
    std::this_thread::sleep_for(1500ms);  // the writes wait for room by now
    if (*c.typed != '\0') probe.type(c.typed);
    double hung_up = 0;
    if (c.hang_up) {
      std::this_thread::sleep_for(100ms);
      hung_up = probe.hang_up(HostedProbe::HangUp::half_close);
    }
    const ProcessResult r = probe.wait();
    const Report flood = report_of(r.err, "flood");
    EXPECT_EQ(flood.result, c.result) << c.what << "\n" << r.err;
    if (c.hang_up) {
      // The writes began after the connection: they end soon after the
      // hang-up, long before the stall limit.
      EXPECT_LT(flood.ms, hung_up + 3000) << c.what;
    } else {
      EXPECT_GE(flood.ms, 1000) << c.what;
      EXPECT_LT(flood.ms, 15000) << c.what;
    }
  }
}

// A line a handle stands for that it must not: the probe's line does not
// open, for the reason the door gives on POSIX.
TEST(HandedDownLine, RefusesWhatItsKindCannotUse) {
  struct Case {
    const char* what;
    std::vector<std::string> host_args;
    int error;
  };
  const Case cases[] = {
      {"a handle that is not open", {"--handle", "987654"}, EBADF},
      {"a pipe named as a socket", {"--pipe"}, 128},             // mingw's ENOTSOCK
      {"a socket named as a serial port", {"--comm", "1"}, 25},  // mingw's ENOTTY
  };
  for (const Case& c : cases) {
    HostedProbe probe(c.host_args, {"door32", "write:never"});
    const ProcessResult r = probe.wait();
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err, "open failed " + std::to_string(c.error) + "\n") << c.what;
  }
}

TEST(StandardHandles, ASocketOrAPipeIsTheLineAndItsHangUpEndsAPause) {
  for (const char* how : {"--stdio", "--stdio-pipe"}) {
    HostedProbe probe({how}, {"stdio", "write:ready", "pause:9999", "carrier", "close"});
    ASSERT_TRUE(probe.wait_for("ready")) << how;
    std::this_thread::sleep_for(200ms);
    probe.hang_up(HostedProbe::HangUp::half_close);
    const ProcessResult r = probe.wait();
    const Report pause = report_of(r.err, "pause");
    EXPECT_EQ(pause.result, "ended") << how << r.err;
    EXPECT_LT(pause.ms, kFarInsideThePause) << how;
    EXPECT_EQ(report_of(r.err, "carrier").result, "0") << how;
  }
}

// COM1 of the run's prefix on a pseudo-terminal of the test's own: by name
// (the door opens it, for overlapped I/O) and as the handle a host opened
// (for synchronous I/O) and handed down.
struct SerialCase {
  const char* what;
  bool handed_down;
};
const SerialCase kSerialCases[] = {{"COM1 by name", false}, {"COM1 handed down", true}};

ProcessOptions serial_probe(const TempDir& dir, const SerialCase& c,
                            const std::vector<std::string>& actions) {
  std::vector<std::string> args;
  if (c.handed_down)
    args = {"--serial", "COM1", wine::windows_program("line_probe"), "door32"};
  else
    args = {"device:\\\\.\\COM1"};
  args.insert(args.end(), actions.begin(), actions.end());
  ProcessOptions o = wine::program_options(
      wine::windows_program(c.handed_down ? "door_host" : "line_probe"), args);
  o.cwd = dir.path();
  o.capture_err = true;
  return o;
}

TEST(SerialLine, AHangUpEndsAPauseAtOnce) {
  for (const SerialCase& c : kSerialCases) {
    PtyCaller caller;
    const wine::ComPort com1(1, caller.slave_path());
    TempDir dir;
    Process probe(serial_probe(dir, c, {"write:ready", "pause:9999", "carrier", "close"}));
    ASSERT_TRUE(caller.wait_for("ready")) << c.what;
    std::this_thread::sleep_for(200ms);
    caller.hang_up();
    const ProcessResult r = probe.wait();
    const Report pause = report_of(r.err, "pause");
    EXPECT_EQ(pause.result, "ended") << c.what << r.err;
    // Nothing signals a pseudo-terminal's hang-up under wine: the pause
    // asks every 50 ms.
    EXPECT_LT(pause.ms, kFarInsideThePause) << c.what;
    EXPECT_EQ(report_of(r.err, "carrier").result, "0") << c.what;
  }
}

TEST(SerialLine, AWriteThatTakesNothingStallsAtTheLimit) {
  for (const SerialCase& c : kSerialCases) {
    PtyCaller caller;
    caller.stop_reading();
    const wine::ComPort com1(1, caller.slave_path());
    TempDir dir;
    ProcessOptions o = serial_probe(dir, c, {"flood:10000000", "close"});
    // The probe's own option comes before its line.
    auto at =
        std::find(o.args.begin(), o.args.end(), c.handed_down ? "door32" : "device:\\\\.\\COM1");
    o.args.insert(at, {"--stall", "1000"});
    const ProcessResult r = run_process(o);
    const Report flood = report_of(r.err, "flood");
    EXPECT_EQ(flood.result, "stalled") << c.what << r.err;
    EXPECT_GE(flood.ms, 1000) << c.what;
    EXPECT_LT(flood.ms, 10000) << c.what;
  }
}

TEST(SerialLine, APortLeftRawIsLeftAsItWasAndANameWithoutAPortIsRefused) {
  PtyPair pty(PtyPair::Slave::held_raw);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave_fd(), &before), 0);
  const wine::ComPort com1(1, pty.slave_path());
  TempDir dir;
  ProcessOptions o = serial_probe(dir, kSerialCases[0], {"write:ready", "close"});
  const ProcessResult r = run_process(o);
  EXPECT_EQ(report_of(r.err, "close").result, "0") << r.err;
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave_fd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);

  // COM7 has no link: wine opens a device of no type for it.
  o = wine::program_options(wine::windows_program("line_probe"), {"device:COM7", "write:x"});
  o.cwd = dir.path();
  o.capture_err = true;
  const ProcessResult none = run_process(o);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "open failed " + std::to_string(ENODEV) + "\n");
}

// The pause's precision is measured by the benchmarks; here it only must
// never end early, nor wait on for long.
TEST(Pause, NeverEndsBeforeItsTime) {
  HostedProbe probe({}, {"door32", "pause:1", "pause:7", "pause:30", "pause:100", "close"});
  const ProcessResult r = probe.wait();
  const double asked[] = {1, 7, 30, 100};
  int i = 0;
  for (const auto& [action, report] : reports(r.err)) {
    if (action != "pause") continue;
    EXPECT_EQ(report.result, "full");
    EXPECT_GE(report.ms, asked[i]) << asked[i];
    EXPECT_LT(report.ms, asked[i] + 1000) << asked[i];
    ++i;
  }
  EXPECT_EQ(i, 4) << r.err;
}

}  // namespace
}  // namespace vorlix::testing
