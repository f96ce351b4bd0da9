// The real program with a pseudo-terminal as the caller's line on COM1: the
// exact bytes the caller receives for whole runs and for every way a run
// ends, the carrier watch, a line that fails mid-write, and a caller that is
// standard output itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <thread>

#include "e2e/installed_door.h"

namespace vorlix::testing {
namespace {

using Colours = std::vector<std::pair<std::string, std::string>>;

const std::string kMain = "STRINGANZ=2\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n";

class CallerLineTest : public ::testing::Test {
 protected:
  void SetUp() override { door.write_door_file("COM1", "1"); }

  void write(const std::string& main, const std::string& sections) {
    door.write_config(InstalledDoor::config(main, caller.slave_path(), sections));
  }
  // The caller has everything once the program has ended and the line has
  // been drained.
  std::string received_after(const ProcessResult&) { return caller.received_after_exit(); }

  InstalledDoor door;
  PtyCaller caller;
};

TEST_F(CallerLineTest, AWholeRunArrivesByteForByte) {
  write(kMain,
        string_section(1, "Glow", 10, 5, {{"FG_RED", "BG_BLUE"}, {"FG_LIGHTRED", "BG_BLACK"}}) +
            string_section(2, "On", 1, 25, {{"FG_DARKGRAY", "BG_LIGHTGRAY"}}));
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(received_after(r), "\x1b[2J" + step_bytes("\x1b[0;31m", "\x1b[44m", 5, 10, "Glow") +
                                   step_bytes("\x1b[1;31m", "\x1b[40m", 5, 10, "Glow") +
                                   step_bytes("\x1b[30m", "\x1b[47m", 25, 1, "On") + kEndBytes);
  EXPECT_EQ(r.out, "GlowGlowOn") << "the operator's screen shows the same strings";
}

TEST_F(CallerLineTest, AMissingKeyStopsWhereItIsNeededAndTheCallerGetsNoMore) {
  write(kMain, string_section(1, "One", 1, 1, {{"FG_RED", "BG_BLUE"}}));  // no [STRING_2]
  const auto r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(received_after(r), "\x1b[2J" + step_bytes("\x1b[0;31m", "\x1b[44m", 1, 1, "One"));
  EXPECT_EQ(r.out, "One\n ■ εRRσR: PÆRÆMεTεR > DELAY_COLORS < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... \n");
}

TEST_F(CallerLineTest, RefusedCallersGetNothing) {
  write(kMain, string_section(1, "One", 1, 1, {{"FG_RED", "BG_BLUE"}}));
  door.write_door_file("COM1", "0");
  auto r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... \n");
  door.write_door_file("COM1", "1");
  write(kMain + "FILETOCHECK=" + door.dir().file("*.FLG") + "\r\n", "");
  r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ MεSSÆGε: ƒI£εTσCHεCK WÆS∩'T ƒσU∩D ... \n");
  EXPECT_EQ(received_after(r), "");
}

TEST_F(CallerLineTest, APortThatIsNoDeviceIsRefusedAndLeftAlone) {
  const std::string file = door.dir().write("not-a-port", "keep me\n");
  door.write_config(InstalledDoor::config(kMain, file, ""));
  auto r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\n ■ εRRσR: CσU£D∩'T σPε∩ CσMPσRT >> COM1 << ... \n");
  EXPECT_EQ(read_file(file), "keep me\n");
  door.write_config(InstalledDoor::config(kMain, door.dir().file("missing"), ""));
  r = door.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(door.dir().file("missing")));
}

TEST_F(CallerLineTest, ACarrierLostDuringAPauseEndsWithTheMessage) {
  write(kMain,
        string_section(1, "Wait", 3, 3, {{"FG_RED", "BG_BLUE"}, {"FG_WHITE", "BG_BLUE"}}, 1500) +
            string_section(2, "Never", 1, 1, {{"FG_RED", "BG_BLUE"}}));
  Process p(door.options());
  ASSERT_TRUE(caller.wait_for("Wait\x1b[30m  \x1b[D"));
  caller.hang_up();  // during the first step's pause
  const auto r = p.wait();
  // Had the door written anything after the hang-up, the write would have
  // failed and ended it through the critical-error path instead.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Wait\n\n ■ εRRσR: CÆRRIεR DRσPεD ... \n");
}

TEST_F(CallerLineTest, ALineThatFailsInTheMiddleOfAWriteEndsTheRunAtOnce) {
  // Enough steps to fill the line while the caller reads nothing.
  std::vector<std::pair<std::string, std::string>> colours(700, {"FG_RED", "BG_BLUE"});
  write(kMain, string_section(1, std::string(79, 'X'), 1, 1, colours, 0));
  caller.stop_reading();
  Process p(door.options());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  caller.hang_up();  // the door is blocked in a write
  const auto r = p.wait();
  EXPECT_EQ(r.exit_code, 2) << "the critical-error exit code";
  EXPECT_EQ(r.out.find("CÆRRIεR"), std::string::npos) << "no message of the door's own";
}

TEST_F(CallerLineTest, WhenStandardOutputIsTheCallersLineTheConsoleWritesNothing) {
  write(kMain, string_section(1, "Only", 2, 2, {{"FG_GREEN", "BG_BLACK"}}) +
                   string_section(2, "This", 3, 3, {{"FG_CYAN", "BG_BLACK"}}));
  const int out = open(caller.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(out, 0);
  const auto r = door.run({}, out);
  close(out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(received_after(r), "\x1b[2J" + step_bytes("\x1b[0;32m", "\x1b[40m", 2, 2, "Only") +
                                   step_bytes("\x1b[0;36m", "\x1b[40m", 3, 3, "This") + kEndBytes);
}

// Behind a host that runs the door on a pseudo-terminal, its standard I/O
// and its controlling terminal, every name of that terminal is the caller
// on standard output: the operator's screen stays silent (no cursor query
// to the caller, no drawing of its own, no repaint), and the caller gets the
// presentation alone.
TEST_F(CallerLineTest, EveryNameOfTheTerminalOnStandardOutputIsTheCallersLine) {
  const std::string sections = string_section(1, "Glow", 10, 5, {{"FG_RED", "BG_BLUE"}});
  const std::string expected =
      "\x1b[2J" + step_bytes("\x1b[0;31m", "\x1b[44m", 5, 10, "Glow") + kEndBytes;
  for (const char* name : {"/dev/tty", "/proc/self/fd/0", "/dev/stdout", "its own path"}) {
    SCOPED_TRACE(name);
    PtyCaller host;
    const std::string port = std::string_view(name) == "its own path" ? host.slave_path() : name;
    door.write_config(InstalledDoor::config(
        "STRINGANZ=1\r\nDOORINFO=DORINFO1.DEF\r\nSTARTCLS=Y\r\n", port, sections));
    const int tty = open(host.slave_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    auto o = door.options();
    o.stdout_fd = tty;
    o.stdin_fd = tty;
    o.in_child = [] { return ::ioctl(0, TIOCSCTTY, 0) == 0; };  // the session's terminal
    const auto r = run_process(o);
    close(tty);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(host.received_after_exit(), expected);
  }
}

TEST_F(CallerLineTest, LocalModeSendsTheCallerNothing) {
  write(kMain, string_section(1, "Local", 1, 1, {{"FG_RED", "BG_BLUE"}}) +
                   string_section(2, "Only", 1, 2, {{"FG_RED", "BG_BLUE"}}));
  const auto r = door.run({"/L"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "LocalOnly");
  EXPECT_EQ(received_after(r), "");
}

}  // namespace
}  // namespace vorlix::testing
