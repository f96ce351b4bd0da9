// The real door and the signals that end it: every signal whose default
// action ends a process ends the door the same way (both terminals put
// back, one log line, then death by that signal), one inherited as ignored
// stays ignored, an alarm the host left behind counts; and with everything
// outside it stalled at once (the operator's terminal held by XOFF, the
// caller's line full, the system log full) SIGTERM, SIGINT and SIGQUIT
// still end it at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "e2e/installed_door.h"
#include "support/pty_pair.h"
#include "support/syslog_capture.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Colours = std::vector<std::pair<std::string, std::string>>;

std::string read_available(int fd) {
  std::string got;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 200) == 1 && (p.revents & POLLIN) != 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// The door on a pseudo-terminal caller, with another pseudo-terminal as the
// operator's terminal (its standard output) and the test's own system log.
struct Rig {
  explicit Rig(const std::string& section) {
    door.write_door_file("COM1", "1");
    door.write_config(InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n",
                                            caller.slave_path(), section));
    operator_fd = ::open(operator_tty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Rig() { ::close(operator_fd); }
  ProcessOptions options(const std::function<bool()>& also_in_child = {}) const {
    auto o = door.options();
    o.stdout_fd = operator_fd;
    o.timeout = 30s;
    o.in_child = [namespace_of_log = log.in_child(), also_in_child] {
      return namespace_of_log() && (!also_in_child || also_in_child());
    };
    return o;
  }
  InstalledDoor door{"glow"};
  PtyCaller caller;
  PtyPair operator_tty;
  int operator_fd = -1;
  SyslogCapture log;
};

const std::string kLongPause = string_section(1, "Glow", 10, 5, {{"FG_RED", "BG_BLUE"}}, 20000);

// The host's doing in the child, right before the exec.
bool ignore_usr1() {
  return ::signal(SIGUSR1, SIG_IGN) != SIG_ERR;
}
bool leave_an_alarm() {
  ::alarm(1);
  return true;
}
bool leave_an_alarm_pending() {
  sigset_t alrm;
  sigemptyset(&alrm);
  sigaddset(&alrm, SIGALRM);
  return ::sigprocmask(SIG_BLOCK, &alrm, nullptr) == 0 && ::raise(SIGALRM) == 0;
}

TEST(Signals, EveryEndingSignalEndsTheDoorTheSameWay) {
  struct Case {
    std::string what;
    std::vector<int> sent;  // in the first pause, one after the other
    bool (*host)();         // may be null
    int ends_by;
    std::string name;  // in the log line
  };
  std::vector<Case> cases;
  const std::pair<int, const char*> kSignals[] = {
      {SIGALRM, "SIGALRM"},         {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"},
      {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},   {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"},         {SIGPOLL, "SIGPOLL"},   {SIGPWR, "SIGPWR"},
      {SIGSTKFLT, "SIGSTKFLT"},     {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 3, "SIGRTMIN+3"},
      {SIGRTMAX - 2, "SIGRTMAX-2"}, {SIGRTMAX, "SIGRTMAX"}};
  for (const auto& [sig, name] : kSignals) cases.push_back({name, {sig}, nullptr, sig, name});
  cases.push_back({"SIGUSR1 ignored by the host, then SIGTERM",
                   {SIGUSR1, SIGTERM},
                   ignore_usr1,
                   SIGTERM,
                   "SIGTERM"});
  cases.push_back({"an alarm the host left behind", {}, leave_an_alarm, SIGALRM, "SIGALRM"});
  cases.push_back(
      {"an alarm already pending at the start", {}, leave_an_alarm_pending, SIGALRM, "SIGALRM"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(kLongPause);
    const termios before = settings_of(rig.caller.slave_path());
    Process p(rig.options(c.host));
    if (!c.sent.empty()) {
      ASSERT_TRUE(rig.caller.wait_for("Glow\x1b[30m  \x1b[D")) << "in the first pause";
      for (std::size_t i = 0; i < c.sent.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(200ms);  // the one before had its effect
        ASSERT_EQ(::kill(p.pid(), c.sent[i]), 0);
      }
    }
    const auto r = p.wait();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, c.ends_by);
    EXPECT_FALSE(r.core_dumped);

    expect_same_settings(before, settings_of(rig.caller.slave_path()), "the caller's line");
    VtermScreen pane(80, 25);
    pane.feed(read_available(rig.operator_tty.master()));
    EXPECT_TRUE(pane.cursor_visible()) << "the operator's terminal is put back";

    // Every line the door sent is waiting already; a second one would be too.
    const auto lines = rig.log.wait_for_lines(2, 50ms);
    EXPECT_EQ(lines.size(), 1U);
    if (lines.empty()) continue;
    const std::string message = SyslogCapture::message_of(lines[0]);
    EXPECT_EQ(message.substr(0, message.find(';')), "ended by signal " + c.name) << message;
  }
}

TEST(Signals, EveryEndIsBoundedWhateverIsStalled) {
  // Thousands of steps without pauses: more than the caller's line holds,
  // which the caller never reads; the operator's terminal is held by XOFF
  // from the start and the system log's queue is full.
  const std::string flood =
      string_section(1, std::string(79, 'X'), 1, 1, Colours(4000, {"FG_RED", "BG_BLUE"}), 0);
  for (const int sig : {SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    Rig rig(flood);
    rig.caller.stop_reading();
    ASSERT_EQ(::tcflow(rig.operator_fd, TCOOFF), 0);
    rig.log.fill();
    const termios before = settings_of(rig.caller.slave_path());
    Process p(rig.options());
    std::this_thread::sleep_for(1500ms);  // both terminals full: the door waits
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(p.pid(), sig), 0);
    const auto r = p.wait();
    // The handler waits for nothing: the door ends within 1 s; the bound
    // has a margin for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
    EXPECT_EQ(r.signal, sig);
    EXPECT_FALSE(r.core_dumped);
    expect_same_settings(before, settings_of(rig.caller.slave_path()), "the caller's line");
    ::tcflow(rig.operator_fd, TCOON);
  }
}

}  // namespace
}  // namespace vorlix::testing
