// Both screens of a run as terminals draw them: the caller's (the bytes of
// the line fed to a terminal emulator) and the operator's (the door in a
// tmux pane), at the same moment of the presentation.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/installed_door.h"
#include "support/tmux_session.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;

// One colour step: a long pause after it, so the test can look at both
// screens while the door waits.
std::string config_with(const std::string& com1, const std::string& fg, const std::string& bg) {
  return InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n", com1,
                               string_section(1, "Glow on", 10, 5, {{fg, bg}}, 3000, 0));
}

const std::string kStepDone = "Glow on\x1b[30m  \x1b[D";

// The door started in a tmux pane, in its own folder, as the operator's
// terminal.
TmuxSession start_in_tmux(const InstalledDoor& door) {
  TmuxOptions options;
  options.cwd = door.dir().path().string();
  return TmuxSession({door.path()}, options);
}

// The colour a caller's terminal shows for a cell: bold lights the
// foreground up, as on the terminals callers use.
int caller_foreground(const TermCell& c) {
  return c.bold && c.fg < 8 ? c.fg + 8 : c.fg;
}

TEST(Screens, TheCallerSeesTheStringInItsColoursAtItsPlace) {
  InstalledDoor door;
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  door.write_config(config_with(caller.slave_path(), "FG_YELLOW", "BG_BLUE"));
  Process p(door.options());
  ASSERT_TRUE(caller.wait_for(kStepDone));
  VtermScreen screen(80, 25);
  screen.feed(caller.received());
  EXPECT_EQ(screen.text(5).substr(9, 7), "Glow on");
  for (int x = 10; x <= 16; ++x) {
    const TermCell c = screen.cell(x, 5);
    EXPECT_EQ(caller_foreground(c), 14) << "column " << x;
    EXPECT_EQ(c.bg, 1) << "column " << x;
  }
  // CUR_HIDDEN's two blanks stand in black on blue after the string, and
  // the cursor sits on the second of them.
  EXPECT_EQ(screen.cell(17, 5).code_point, U' ');
  EXPECT_EQ(screen.cell(18, 5).bg, 1);
  EXPECT_EQ(screen.cursor_x(), 18);
  EXPECT_EQ(screen.cursor_y(), 5);
  EXPECT_EQ(screen.cell(9, 5).bg, kDefaultColour) << "nothing else is painted";
  EXPECT_EQ(p.wait().exit_code, 0);

  // At the end both sides are back to light gray on black and cleared.
  VtermScreen end(80, 25);
  end.feed(caller.received_after_exit());
  EXPECT_EQ(end.text(5), std::string(80, ' '));
}

TEST(Screens, TheOperatorSeesTheSameStepInTmux) {
  InstalledDoor door;
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  door.write_config(config_with(caller.slave_path(), "FG_LIGHTRED", "BG_BROWN"));
  TmuxSession tmux = start_in_tmux(door);
  ASSERT_TRUE(caller.wait_for(kStepDone));
  const VtermScreen pane = tmux.capture();
  VtermScreen remote(80, 25);
  remote.feed(caller.received());
  for (int x = 10; x <= 16; ++x) {
    const TermCell local = pane.cell(x, 5);
    const TermCell far = remote.cell(x, 5);
    EXPECT_EQ(local.code_point, far.code_point) << "column " << x;
    EXPECT_EQ(local.fg, 12) << "column " << x;
    EXPECT_EQ(local.bg, 6) << "column " << x;
    EXPECT_EQ(caller_foreground(far), local.fg) << "column " << x;
    EXPECT_EQ(far.bg, local.bg) << "column " << x;
  }
  EXPECT_FALSE(pane.cursor_visible()) << "the cursor is hidden during the presentation";
  EXPECT_EQ(tmux.wait_for_exit(), 0);
  const VtermScreen after = tmux.capture();
  EXPECT_EQ(after.text(5), std::string(80, ' ')) << "cleared by the closing code";
  EXPECT_TRUE(after.cursor_visible()) << "the normal cursor is back";
}

TEST(Screens, TheOperatorsMessageStandsWhiteOnBlue) {
  InstalledDoor door;
  door.write_door_file("COM0", "2");
  door.write_config(config_with("", "FG_RED", "BG_BLUE"));
  TmuxSession tmux = start_in_tmux(door);
  EXPECT_EQ(tmux.wait_for_exit(), 1);
  const VtermScreen pane = tmux.capture();
  const std::string message = " ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... ";
  // The program started on the first row; its message stands on the second.
  EXPECT_EQ(pane.text(2).substr(0, message.size()), message);
  EXPECT_EQ(pane.cell(1, 2).fg, 15);
  EXPECT_EQ(pane.cell(1, 2).bg, 1);
  EXPECT_EQ(pane.cell(63, 2).bg, 1);
  EXPECT_EQ(pane.cell(64, 2).bg, kDefaultColour) << "only the text is coloured";
}

TEST(Screens, TheCarrierMessageStandsOnTheThirdRowOfAClearedScreen) {
  InstalledDoor door;
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  door.write_config(config_with(caller.slave_path(), "FG_RED", "BG_BLUE"));
  TmuxSession tmux = start_in_tmux(door);
  ASSERT_TRUE(caller.wait_for(kStepDone));
  caller.hang_up();
  EXPECT_EQ(tmux.wait_for_exit(std::chrono::seconds(30)), 1);
  const VtermScreen pane = tmux.capture();
  const std::string message = " ■ εRRσR: CÆRRIεR DRσPεD ... ";
  EXPECT_EQ(pane.text(3).substr(0, message.size()), message);
  EXPECT_EQ(pane.cell(2, 3).fg, 15);
  EXPECT_EQ(pane.cell(2, 3).bg, 1);
  EXPECT_EQ(pane.text(5), std::string(80, ' ')) << "the string is gone";
}

// The operator's terminal held with Ctrl-S (XOFF) from the start. The run
// draws more than the terminal can be left owing (a thousand steps without
// pauses), then "Still" for a moment and "Glow" for a long pause.
enum class Hold { none, until_still, whole_run };

struct HeldRun {
  std::string caller_bytes;
  std::chrono::milliseconds to_still{};  // from the start to "Still" at the caller
  std::chrono::milliseconds to_end{};    // from the start to the door's end
  VtermScreen at_glow{80, 25};           // the pane in "Glow"'s pause
  VtermScreen at_end{80, 25};            // the pane after the end
};

const std::string kStill = "Still\x1b[30m  \x1b[D";
const std::string kGlow = "Glow\x1b[30m  \x1b[D";

// The pane once tmux has shown everything it was sent: two captures alike.
VtermScreen settled_pane(const TmuxSession& tmux) {
  VtermScreen last = tmux.capture();
  for (int tries = 0; tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    VtermScreen now = tmux.capture();
    if (now.to_screen() == last.to_screen()) return now;
    last = std::move(now);
  }
  return last;
}

// The pane once it shows wanted, or as it is after limit: a held pane is
// brought up to date in pieces (the door hands it more every 100 ms of a
// pause), so two captures alike need not be the end of it.
VtermScreen pane_showing(const TmuxSession& tmux, const console::Screen& wanted,
                         std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  VtermScreen now = tmux.capture();
  while (now.to_screen() != wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    now = tmux.capture();
  }
  return now;
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// free: a run without a hold, whose panes a held run is to come back to.
HeldRun run_held(Hold hold, const HeldRun* free = nullptr) {
  InstalledDoor door;
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  std::vector<std::pair<std::string, std::string>> flood;
  for (int i = 0; i < 1000; ++i)
    flood.emplace_back(i % 2 == 0 ? "FG_YELLOW" : "FG_LIGHTRED",
                       i % 2 == 0 ? "BG_BLUE" : "BG_BROWN");
  door.write_config(InstalledDoor::config(
      "STRINGANZ=3\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n", caller.slave_path(),
      string_section(1, std::string(79, 'X'), 1, 2, flood, 0, 0) +
          string_section(2, "Still", 10, 5, {{"FG_WHITE", "BG_BLUE"}}, 400, 0) +
          string_section(3, "Glow", 20, 7, {{"FG_LIGHTGREEN", "BG_MAGENTA"}}, 3000, 0)));
  HeldRun run;
  const auto start = std::chrono::steady_clock::now();
  TmuxSession tmux = start_in_tmux(door);
  if (hold != Hold::none) tmux.send_key("C-s");
  const int pid = tmux.command_pid();
  EXPECT_TRUE(caller.wait_for(kStill));
  run.to_still = since(start);
  if (hold == Hold::until_still) tmux.send_key("C-q");
  EXPECT_TRUE(caller.wait_for(kGlow));
  // Within "Glow"'s pause of 3 s.
  if (hold != Hold::whole_run)
    run.at_glow = free != nullptr ? pane_showing(tmux, free->at_glow.to_screen(),
                                                 std::chrono::milliseconds(2500))
                                  : settled_pane(tmux);
  while (::kill(pid, 0) == 0 && since(start) < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  run.to_end = since(start);
  if (hold == Hold::whole_run) tmux.send_key("C-q");  // the pane's shell may go on
  EXPECT_EQ(tmux.wait_for_exit(), 0);
  run.at_end = free != nullptr && hold != Hold::whole_run
                   ? pane_showing(tmux, free->at_end.to_screen(), std::chrono::seconds(5))
                   : settled_pane(tmux);
  run.caller_bytes = caller.received_after_exit();
  return run;
}

TEST(Screens, AnOperatorsScreenHeldByCtrlSHoldsNothingAndShowsTheModelOnceLetGo) {
  const HeldRun free = run_held(Hold::none);
  for (const Hold hold : {Hold::until_still, Hold::whole_run}) {
    SCOPED_TRACE(hold == Hold::until_still ? "held until Still" : "held for the whole run");
    const HeldRun held = run_held(hold, &free);
    EXPECT_EQ(held.caller_bytes, free.caller_bytes) << "the caller gets what it would have got";
    // A margin for a loaded machine: a held terminal that held the door
    // would hold it for good.
    EXPECT_LT(held.to_still, free.to_still + std::chrono::seconds(2));
    if (hold == Hold::until_still) {
      EXPECT_EQ(held.at_glow.to_screen(), free.at_glow.to_screen())
          << describe_differences(held.at_glow.to_screen(), free.at_glow.to_screen());
      EXPECT_EQ(held.at_end.to_screen(), free.at_end.to_screen())
          << describe_differences(held.at_end.to_screen(), free.at_end.to_screen());
    } else {
      // The end waits one second for the terminal, then gives up.
      EXPECT_LT(held.to_end, free.to_end + std::chrono::seconds(3));
    }
  }
}

TEST(Screens, ABackgroundJobUnderTostopIsNeverStoppedByTheOperatorsTerminal) {
  // The door started as a background job of the operator's shell, on a
  // terminal set with `stty tostop` (background writers to it are
  // stopped): the operator's terminal must not hold the run, and the
  // caller gets every step and the closing code.
  InstalledDoor door("glow");
  PtyCaller caller;
  door.write_door_file("COM1", "1");
  std::vector<std::pair<std::string, std::string>> colours;
  std::string expected;
  for (int step = 0; step < 10; ++step) {
    const bool red = step % 2 == 0;
    colours.emplace_back(red ? "FG_RED" : "FG_WHITE", "BG_BLUE");
    expected += step_bytes(red ? "\x1b[0;31m" : "\x1b[1;37m", "\x1b[44m", 1, 1, "Glow");
  }
  door.write_config(InstalledDoor::config("STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\n",
                                          caller.slave_path(),
                                          string_section(1, "Glow", 1, 1, colours, 10, 10)));
  TmuxOptions options;
  options.cwd = door.dir().path().string();
  // A shell with job control: the job has a process group of its own, and
  // the terminal's foreground stays the shell's. wait gives the job's exit
  // status, or 128 + SIGTTOU when the job stops. The pane's processes come
  // with SIGTTOU and SIGTTIN ignored (tmux leaves them so), which would
  // hide the stop: the shell gets them at their defaults, as a login
  // shell's jobs have them.
  TmuxSession tmux({"env", "--default-signal=SIGTTOU,SIGTTIN", "bash", "-c",
                    "stty tostop; set -m; ./glow & wait $!"},
                   options);
  EXPECT_EQ(tmux.wait_for_exit(), 0);
  EXPECT_EQ(caller.received_after_exit(5s), expected + kEndBytes);
}

}  // namespace
}  // namespace vorlix::testing
