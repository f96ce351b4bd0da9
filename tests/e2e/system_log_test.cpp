// The one line every run of the real door leaves in the system log, read
// from a syslog socket of the test's own that stands at /dev/log for the
// door: each way a run ends, told apart in plain words.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "e2e/installed_door.h"
#include "support/syslog_capture.h"
#include "support/traced_program.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;

// STRINGANZ=1 goes with a section numbered 1, which kSection supplies. The missing key case leaves
// the section out on purpose, and the door then names [STRING_1] in its line.
const std::string kMain = "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n";
const std::string kSection = string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 1, 1);

// A connected pair of sockets: the door gets one as its door32.sys handle.
struct SocketCall {
  SocketCall() {
    // SOCK_CLOEXEC keeps a started door from holding stray copies of both ends. With its own copy
    // of fds[1] the door would keep the line open, and closing that end here would not hang up the
    // call. A constructor cannot use the fatal ASSERT macros, hence the abort.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  }
  // A callback that closes an end sets it to -1, so that the number, which may by then belong to
  // another file, is not closed a second time here.
  ~SocketCall() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int fds[2] = {-1, -1};
};

using WhileRunning = std::function<void(Process&, SocketCall&)>;

struct Case {
  const char* what;
  std::string config;  // empty: none
  std::string door_file_graphics;
  std::vector<std::string> args;
  std::string expected;  // the message, with DIR for the door's folder
  int severity;          // 6 info, 5 notice, 3 error
  int exit_code;         // -1: ended by `signal`
  int signal;
  WhileRunning while_running;  // may be empty
  bool door32;                 // the socket is handed down as handle 7
};

// Turns "config DIR/glow.CTL" into "config /tmp/x/glow.CTL" for the folder /tmp/x. The search
// starts again from the front after each replacement, so dir must not contain "DIR" itself or the
// loop would not end.
std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

TEST(SystemLog, EveryEndLeavesOneLineThatTellsItApart) {
  // Expected at the end of the line in the cases run with /L. The others either stop before a line
  // is named or name COM1 or HANDLE 7 instead.
  const std::string local = "; line local";
  const Case cases[] = {
      {"a complete run",
       InstalledDoor::config(kMain, "", kSection),
       "1",
       {"/L"},
       "complete; exit 0; config DIR/glow.CTL" + local,
       6,
       0,
       0,
       {},
       false},
      {"the help screen", "", "1", {"/?"}, "help shown; exit 0", 6, 0, 0, {}, false},
      {"no configuration",
       "",
       "1",
       {},
       "configuration not found: DIR/glow.CTL; exit 1; config DIR/glow.CTL",
       5,
       1,
       0,
       {},
       false},
      {"a missing key",
       InstalledDoor::config(kMain, "", ""),
       "1",
       {"/L"},
       "parameter not found: [STRING_1] DELAY_COLORS; exit 1; config DIR/glow.CTL" + local,
       5,
       1,
       0,
       {},
       false},
      {"a refused caller",
       InstalledDoor::config(kMain, "", kSection),
       "0",
       {},
       "graphics mode not supported: door file DORINFO1.DEF line 10 \"0\"; exit 1; config "
       "DIR/glow.CTL",
       5,
       1,
       0,
       {},
       false},
      {"a file to check that is not there",
       InstalledDoor::config(kMain + "FILETOCHECK=flags/*.flg\r\n", "", kSection),
       "1",
       {},
       "file to check not found: flags/*.flg; exit 1; config DIR/glow.CTL",
       5,
       1,
       0,
       {},
       false},
      {"a port that cannot be opened",
       "[MAIN]\r\nSTRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n",
       "1",
       {},
       "port not opened: COM1 /dev/ttyS0: No such file or directory; exit 1; config "
       "DIR/glow.CTL; line COM1 /dev/ttyS0",
       5,
       1,
       0,
       {},
       false},
      {"a lost carrier",
       InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=door32.sys\r\n", "",
                             string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 3000)),
       "1",
       {},
       "carrier dropped; exit 1; config DIR/glow.CTL; line HANDLE 7 socket 7; charset CP437",
       5,
       1,
       0,
       [](Process& p, SocketCall& call) {
         // The call is dropped only once output has begun, and the door must report a dropped
         // carrier with exit 1, not the failed write with exit 2 of the next case. A failed ASSERT
         // leaves only this lambda; the test itself goes on to wait for the door.
         ASSERT_TRUE(p.wait_for_output("Glow")) << "in the first step's pause";
         ::close(call.fds[1]);
         call.fds[1] = -1;
       },
       true},
      {"a line that fails in the middle of a write",
       InstalledDoor::config(
           "STRINGANZ=1\r\nDOORINFO=door32.sys\r\n", "",
           string_section(
               1, std::string(79, 'X'), 1, 1,
               std::vector<std::pair<std::string, std::string>>(4000, {"FG_RED", "BG_BLUE"}), 0)),
       "1",
       {},
       "the caller's line failed: Broken pipe; exit 2; config DIR/glow.CTL; line HANDLE 7 socket "
       "7; charset CP437",
       3,
       2,
       0,
       [](Process&, SocketCall& call) {
         // The caller reads nothing: the door fills the line and waits for
         // room, until the caller is gone for good.
         std::this_thread::sleep_for(1500ms);
         ::close(call.fds[1]);
         call.fds[1] = -1;
       },
       true},
      {"a signal",
       InstalledDoor::config(kMain, "",
                             string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 5000)),
       "1",
       {"/L"},
       "ended by signal SIGTERM; config DIR/glow.CTL" + local,
       5,
       -1,
       SIGTERM,
       [](Process& p, SocketCall&) {
         // Waiting for output puts the signal in the running section and not in the door's start.
         // The expected -1 and SIGTERM mean that the process dies by the signal after leaving its
         // line, and does not exit with a code of its own.
         ASSERT_TRUE(p.wait_for_output("Glow")) << "in the first step's pause";
         ::kill(p.pid(), SIGTERM);
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case gets a folder, a socket pair and a log of its own, so a line found in the log can
    // only come from this case's door.
    InstalledDoor door("glow");
    const std::string dir = door.dir().path().string();
    if (!c.config.empty()) door.write_config(c.config);
    door.write_door_file("COM1", c.door_file_graphics);
    // Written for every case, but only the configurations with DOORINFO=door32.sys name it. Its
    // "7" is the handle number under which the socket is handed down below.
    door.dir().write("door32.sys", door32("2", "7", "1", 10));
    SocketCall call;
    SyslogCapture log;
    auto o = door.options(c.args);
    o.in_child = log.in_child();
    if (c.door32) o.inherit = {{call.fds[0], 7}};
    Process p(o);
    // Calling an empty std::function would throw, and most cases have nothing to do while the door
    // runs.
    if (c.while_running) c.while_running(p, call);
    const auto r = p.wait();
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.signal, c.signal) << c.what;
    const auto lines = log.wait_for_lines(1);
    ASSERT_EQ(lines.size(), 1U) << c.what;
    EXPECT_EQ(SyslogCapture::message_of(lines[0]), with_dir(c.expected, dir)) << c.what;
    // A syslog priority is the facility times 8 plus the severity, and the user facility is 1:
    // info gives <14>, notice <13> and error <11>.
    const std::string head = "<" + std::to_string(8 + c.severity) + ">";
    EXPECT_EQ(lines[0].substr(0, head.size()), head) << c.what << ": facility user";
    // The tag must carry the process id of the door itself, so a line sent under another process's
    // number would fail here.
    EXPECT_NE(lines[0].find(" glow[" + std::to_string(p.pid()) + "]: "), std::string::npos)
        << c.what << ": " << lines[0];
  }
}

// The run is already complete when SIGTERM comes, so the signal must neither add a second line nor
// change the exit code that the first one states.
TEST(SystemLog, ASignalWhileTheLastLineIsWrittenLeavesThatLineAlone) {
  InstalledDoor door("glow");
  door.write_config(InstalledDoor::config(kMain, "", kSection));
  door.write_door_file("COM1", "1");
  SyslogCapture log;
  auto o = door.options({"/L"});
  // The log's own set-up runs first, and tracing is asked for only if that worked. PTRACE_TRACEME
  // has to be called in the child, as it makes the parent the tracer, which lets the test hold the
  // door.
  o.in_child = [in_namespace = log.in_child()] {
    return in_namespace() && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
  };
  Process p(o);
  // Held at its first sendto(2), the log line's, and signalled there.
  ASSERT_TRUE(hold_at_system_call(p.pid(), {SYS_sendto}));
  ::kill(p.pid(), SIGTERM);
  // A signal sent to a stopped, traced process stays pending, so SIGTERM is already waiting when
  // the door moves on. The release must come before the wait, since a held door cannot end.
  ASSERT_TRUE(release_traced(p.pid()));
  const auto r = p.wait();
  // Asking for two lines gives an unwanted second one up to 200 ms to arrive; looking for one line
  // alone could miss it.
  const auto lines = log.wait_for_lines(2, 200ms);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(SyslogCapture::message_of(lines[0]).substr(0, 9), "complete;");
  EXPECT_EQ(r.exit_code, 0) << "the door ends as its line says";
}

TEST(SystemLog, AStormOfEndingSignalsAsTheRunEndsCannotHoldItsEnd) {
  // The run's line is being written when a stream of ending signals begins,
  // real-time ones among them (they queue), from several senders and for
  // longer than the door may take: it still ends at once, as its line says.
  InstalledDoor door("glow");
  door.write_config(InstalledDoor::config(kMain, "", kSection));
  door.write_door_file("COM1", "1");
  SyslogCapture log;
  auto o = door.options({"/L"});
  o.in_child = [in_namespace = log.in_child()] {
    return in_namespace() && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
  };
  Process p(o);
  const pid_t pid = p.pid();
  ASSERT_TRUE(hold_at_system_call(pid, {SYS_sendto}));

  struct Storm {
    explicit Storm(pid_t target) {
      for (int first = 0; first < 6; first += 2) {
        senders.emplace_back([this, target, first] {
          const int kinds[] = {SIGRTMIN + first, SIGRTMIN + first + 1, SIGTERM, SIGUSR1, SIGHUP};
          const auto until = std::chrono::steady_clock::now() + 4s;
          while (!stop && std::chrono::steady_clock::now() < until)
            for (const int sig : kinds) (void)::sigqueue(target, sig, sigval{});
        });
      }
    }
    ~Storm() {
      stop = true;
      for (std::thread& t : senders) t.join();
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
  };
  std::chrono::steady_clock::duration took{};
  {
    const Storm storm(pid);
    std::this_thread::sleep_for(50ms);  // the queue fills while the door is held
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(release_traced(pid));
    // Ended, and not yet reaped: no signal can reach another process of
    // the same number.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0 && std::chrono::steady_clock::now() - released < 20s)
      std::this_thread::sleep_for(1ms);
    took = std::chrono::steady_clock::now() - released;
  }
  const auto r = p.wait();
  // The storm lasts 4 s; a door that had to wait for its end would take
  // that long. The bound has room for a loaded machine.
  EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  EXPECT_EQ(r.exit_code, 0) << "the door ends as its line says";
  const auto lines = log.wait_for_lines(2, 200ms);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(SyslogCapture::message_of(lines[0]).substr(0, 9), "complete;");
}

TEST(SystemLog, AReceiverThatStoppedReadingCostsTheRunNothing) {
  // The socket's queue is full: the door's line is refused at once and
  // dropped, at the end of a complete run as in the handler of a signal.
  struct Ending {
    const char* what;
    int signal;  // sent in the first pause; 0: the run completes
  };
  const Ending endings[] = {{"a complete run", 0}, {"SIGTERM in a pause", SIGTERM}};
  for (const Ending& c : endings) {
    InstalledDoor door("glow");
    door.write_door_file("COM1", "1");
    // The long delay of 20000 keeps the door in its pause until the signal comes, so a quick end
    // is the signal's doing. The complete run gets 1, to stay well inside the limit below.
    door.write_config(InstalledDoor::config(
        kMain, "",
        string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, c.signal != 0 ? 20000 : 1, 1)));
    SyslogCapture log;
    // The queue has to be full before the door starts, or its line might still find room.
    log.fill();
    auto o = door.options({"/L"});
    o.in_child = log.in_child();
    // Wider than the 5 s allowed below, so a slow door fails that check, and one that hangs is
    // reported as timed out.
    o.timeout = 30s;
    Process p(o);
    auto since = std::chrono::steady_clock::now();
    if (c.signal != 0) {
      ASSERT_TRUE(p.wait_for_output("Glow")) << c.what;
      // The clock starts again at the signal, so that starting the door and waiting for its output
      // do not count against the limit.
      since = std::chrono::steady_clock::now();
      ::kill(p.pid(), c.signal);
    }
    const auto r = p.wait();
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - since, 5s) << c.what;
    EXPECT_EQ(r.exit_code, c.signal != 0 ? -1 : 0) << c.what;
    EXPECT_EQ(r.signal, c.signal) << c.what;
  }
}

}  // namespace
}  // namespace vorlix::testing
