// Every way a run of the real door ends leaves both lines as it found them:
// the caller's pseudo-terminal gets its settings back (HUPCL still cleared)
// and nothing more after the end; the operator's terminal, a tmux pane,
// shows its cursor and has ECHO and ICANON on; the door's end is the one
// documented (its exit code, or the signal it was sent, raised again).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "e2e/installed_door.h"
#include "support/pty_pair.h"
#include "support/tmux_session.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;
using Colours = std::vector<std::pair<std::string, std::string>>;

std::string pane_tty(const TmuxSession& tmux) {
  const std::string tty = tmux.tmux({"display-message", "-p", "#{pane_tty}"});
  return tty.substr(0, tty.find('\n'));
}

enum class Act { signal, hang_up };

struct Case {
  const char* what;
  bool blocked;  // the caller reads nothing, so that the door blocks in a write
  bool local;    // /L: no caller's line
  Act act;
  int sig;
  int status;    // the pane's exit status: 128 + n after signal n
  bool message;  // the carrier message on the operator's screen
};

TEST(RunEnd, EveryEndLeavesBothLinesAsItFoundThem) {
  const Case cases[] = {
      {"SIGTERM during a pause", false, false, Act::signal, SIGTERM, 128 + SIGTERM, false},
      {"SIGINT during a pause", false, false, Act::signal, SIGINT, 128 + SIGINT, false},
      {"SIGQUIT during a pause", false, false, Act::signal, SIGQUIT, 128 + SIGQUIT, false},
      {"SIGHUP during a pause: the caller hung up", false, false, Act::signal, SIGHUP, 1, true},
      {"SIGHUP in local mode", false, true, Act::signal, SIGHUP, 128 + SIGHUP, false},
      {"SIGHUP during a blocked write", true, false, Act::signal, SIGHUP, 1, true},
      {"SIGTERM during a blocked write", true, false, Act::signal, SIGTERM, 128 + SIGTERM, false},
      {"the line failing in a blocked write", true, false, Act::hang_up, 0, 2, false},
  };
  for (const Case& c : cases) {
    InstalledDoor door("glow");
    PtyCaller caller;
    door.write_door_file("COM1", "1");
    // One step and a long pause; or, for a blocked door, thousands of steps
    // without pauses, more than the line holds.
    const std::string section =
        c.blocked
            ? string_section(1, std::string(79, 'X'), 1, 1, Colours(4000, {"FG_RED", "BG_BLUE"}), 0)
            : string_section(1, "Glow", 10, 5, {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLUE"}},
                             20000);
    door.write_config(InstalledDoor::config(
        "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n", caller.slave_path(), section));
    const termios before = settings_of(caller.slave_path());
    if (c.blocked) caller.stop_reading();

    TmuxOptions options;
    options.cwd = door.dir().path().string();
    TmuxSession tmux(c.local ? std::vector<std::string>{door.path(), "/L"}
                             : std::vector<std::string>{door.path()},
                     options);
    const pid_t pid = tmux.command_pid();
    ASSERT_GT(pid, 0) << c.what;
    if (c.blocked) {
      std::this_thread::sleep_for(1500ms);  // the line is full: the door waits in a write
    } else if (c.local) {
      ASSERT_TRUE(tmux.wait_for_text("Glow")) << c.what;
    } else {
      ASSERT_TRUE(caller.wait_for("Glow\x1b[30m  \x1b[D")) << c.what << ": in the first pause";
    }
    const std::string before_end = caller.received();
    if (c.act == Act::signal) {
      ASSERT_EQ(::kill(pid, c.sig), 0) << c.what;
    } else {
      caller.hang_up();
    }

    EXPECT_EQ(tmux.wait_for_exit(10s), c.status) << c.what;
    if (c.act != Act::hang_up) {
      expect_same_settings(before, settings_of(caller.slave_path()), c.what);
      if (!c.blocked) {
        EXPECT_EQ(caller.received_after_exit(), before_end) << c.what;
      }
    }
    const VtermScreen pane = tmux.capture();
    EXPECT_TRUE(pane.cursor_visible()) << c.what;
    const termios operator_settings = settings_of(pane_tty(tmux));
    EXPECT_NE(operator_settings.c_lflag & ECHO, 0U) << c.what;
    EXPECT_NE(operator_settings.c_lflag & ICANON, 0U) << c.what;
    bool shown = false;
    for (int y = 1; y <= 25; ++y)
      shown = shown || pane.text(y).find("CÆRRIεR DRσPεD") != std::string::npos;
    EXPECT_EQ(shown, c.message) << c.what;
  }
}

TEST(RunEnd, SigquitLeavesNoCoreFile) {
  InstalledDoor door("glow");
  door.write_door_file("COM1", "1");
  door.write_config(
      InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n", "",
                            string_section(1, "Glow", 1, 1, {{"FG_RED", "BG_BLUE"}}, 20000)));
  auto o = door.options({"/L"});
  o.in_child = [] {
    const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_CORE, &any) == 0;  // a core would be written
  };
  Process p(o);
  ASSERT_TRUE(p.wait_for_output("Glow"));
  ::kill(p.pid(), SIGQUIT);
  const auto r = p.wait();
  EXPECT_EQ(r.signal, SIGQUIT);
  EXPECT_FALSE(r.core_dumped);
  for (const auto& entry : std::filesystem::directory_iterator(door.dir().path()))
    EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos) << entry.path();
}

TEST(RunEnd, ASignalWhileTheCursorPositionIsAwaitedPutsTheTerminalBack) {
  // The operator's terminal is a pseudo-terminal of the test's own that
  // never answers the cursor position report: the door waits for it with
  // ECHO and ICANON off, and a signal comes meanwhile.
  const PtyPair pty;  // the test answers nothing on the master
  const int master = pty.master();
  const std::string& slave = pty.slave_path();
  const int terminal = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const termios before = settings_of(slave);

  InstalledDoor door("glow");
  door.write_door_file("COM1", "1");
  door.write_config(InstalledDoor::config("STRINGANZ=0\r\nDOORINFO=DORINFO1.DEF\r\n", "", ""));
  auto o = door.options({"/L"});
  o.stdout_fd = terminal;
  o.stdin_fd = terminal;
  // The terminal becomes the door's controlling terminal, with the door in
  // its foreground, as when an operator starts it.
  o.in_child = [] { return ::ioctl(0, TIOCSCTTY, 0) == 0; };
  Process p(o);
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (got.find("\x1b[6n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  ASSERT_NE(got.find("\x1b[6n"), std::string::npos) << "the door asks where the cursor is";
  ::kill(p.pid(), SIGTERM);
  const auto r = p.wait();
  EXPECT_EQ(r.signal, SIGTERM);
  const termios after = settings_of(slave);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "ECHO and ICANON are back";
  ::close(terminal);
}

}  // namespace
}  // namespace vorlix::testing
