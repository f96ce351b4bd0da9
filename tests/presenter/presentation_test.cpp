// The presentation loop and the closing: the exact bytes the caller
// receives and the writes they come in (one a colour step), the console
// beside them, the pauses, the carrier watch and every way a run can end.

#include <gtest/gtest.h>

#include <chrono>

#include "base/clock.h"
#include "presenter/door_fixture.h"
#include "presenter/exit_codes.h"

namespace vorlix::testing {
namespace {

using namespace std::chrono_literals;

const std::string kEnd = "\x1b[0m\x1b[40m\x1b[0m  \x1b[D\x1b[2J";
const std::string kHidden = "\x1b[30m  \x1b[D";

// A colour step as the caller receives it, in its one write: foreground,
// background, cursor, background again, the string, the hidden cursor.
std::string step(const std::string& fg, const std::string& bg, const std::string& cursor,
                 const std::string& text) {
  return fg + bg + cursor + bg + text + kHidden;
}

std::string parameter_message(const std::string& key) {
  return "\n" + cp437(" ■ εRRσR: PÆRÆMεTεR > ") + key +
         cp437(" < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... ") + "\n";
}

class PresentationTest : public DoorTest {
 protected:
  void SetUp() override { write_door("COM1", "1"); }
};

TEST_F(PresentationTest, ACompleteRunSendsEveryStepInOneWriteThenTheEnd) {
  StringSection second;
  second.text = "World";
  second.xpos = "1";
  second.ypos = "25";
  second.delay_colors = "40";
  second.delay_strings = "0";
  second.colours = {{"FG_WHITE", "BG_RED"}};
  write_standard_config({StringSection{}, second});

  // Each step leaves before the pause after it: its write is drained by
  // the time the pause begins.
  std::vector<std::size_t> drained_at_pause;
  clock.on_pause = [&](std::uint16_t) {
    std::size_t drains = 0;
    for (const auto& e : line->events) drains += e.kind == LineLog::Kind::drain ? 1 : 0;
    drained_at_pause.push_back(drains);
  };

  EXPECT_EQ(run(), presenter::kExitComplete);
  EXPECT_EQ(opened, std::vector<std::string>{"/fake/com1"});
  EXPECT_EQ(line->writes(), (std::vector<std::string>{
                                step("\x1b[0;31m", "\x1b[44m", "\x1b[5;10H", "Hello"),
                                step("\x1b[1;33m", "\x1b[40m", "\x1b[5;10H", "Hello"),
                                step("\x1b[1;37m", "\x1b[41m", "\x1b[25;1H", "World"), kEnd}));
  EXPECT_EQ(drained_at_pause, (std::vector<std::size_t>{1, 2, 2, 3, 3}));
  EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{100, 100, 500, 40, 0}));
  EXPECT_TRUE(line->closed);
  EXPECT_EQ(line->carrier_tests, 5) << "before every step and after every section";
  EXPECT_EQ(local_text(), "HelloHelloWorld");
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(console.cursor_shape(), console::CursorShape::underline);
  EXPECT_EQ(screen().at(10, 5), (console::Cell{' ', 0x07})) << "cleared by the end";
}

TEST_F(PresentationTest, EachStepDrawsTheStringInItsColoursOnTheConsole) {
  StringSection s;
  s.colours = {{"FG_RED", "BG_BLUE"}, {"FG_YELLOW", "BG_BROWN"}};
  write_standard_config({s});
  std::vector<console::Screen> at_pause;
  clock.on_pause = [&](std::uint16_t) { at_pause.push_back(screen()); };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(at_pause.size(), 3U);
  EXPECT_EQ(at_pause[0].at(10, 5), (console::Cell{'H', 0x14}));
  EXPECT_EQ(at_pause[0].at(14, 5), (console::Cell{'o', 0x14}));
  EXPECT_EQ(at_pause[0].shape, console::CursorShape::hidden);
  EXPECT_EQ(at_pause[1].at(10, 5), (console::Cell{'H', 0x6E}));
  EXPECT_EQ(at_pause[1].x, 15);
}

TEST_F(PresentationTest, APositionTheConsoleIgnoresStillGoesToTheCaller) {
  StringSection s;
  s.xpos = "0";
  s.colours = {{"FG_RED", "BG_BLACK"}};
  write_standard_config({s});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(line->writes()[0], step("\x1b[0;31m", "\x1b[40m", "\x1b[5;0H", "Hello"));
  EXPECT_EQ(local_text(), "Hello");
}

TEST_F(PresentationTest, StringIsTextNeverAFormat) {
  StringSection s;
  s.text = "%s%d%n 100%";
  s.colours = {{"FG_RED", "BG_BLACK"}};
  write_standard_config({s});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(line->writes()[0], step("\x1b[0;31m", "\x1b[40m", "\x1b[5;10H", "%s%d%n 100%"));
  EXPECT_EQ(local_text(), "%s%d%n 100%");
}

TEST_F(PresentationTest, UnknownColourNamesChangeNothingButTheStepRuns) {
  StringSection s;
  s.colours = {{"fg_red", "BG_YELLOW"}};
  write_standard_config({s});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(line->writes()[0], "\x1b[5;10HHello" + kHidden);
}

TEST_F(PresentationTest, PausesAreUnsignedSixteenBit) {
  StringSection s;
  s.delay_colors = "-1";
  s.delay_strings = "x";
  s.colours = {{"FG_RED", "BG_BLACK"}};
  write_standard_config({s});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{65535, 0}));
}

TEST_F(PresentationTest, NoStepsStillWaitsAndWatches) {
  StringSection s;
  s.colours = {};
  write_standard_config({s});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(line->writes(), std::vector<std::string>{kEnd});
  EXPECT_EQ(clock.pauses, std::vector<std::uint16_t>{500});
  EXPECT_EQ(line->carrier_tests, 1);
}

TEST_F(PresentationTest, MissingKeysEndTheRunWhereTheyAreNeeded) {
  struct Case {
    std::string name;
    std::string config;  // after [MAIN]
    std::string missing;
    std::vector<std::string> sent;  // the writes before the message
  };
  const std::string two_steps = StringSection{}.render(1);
  auto without = [](std::string text, const std::string& key) {
    const auto at = text.find("\n" + key + "=") + 1;
    const auto end = text.find("\r\n", at);
    return text.erase(at, end - at + 2);
  };
  const std::string first = step("\x1b[0;31m", "\x1b[44m", "\x1b[5;10H", "Hello");
  const std::string second = step("\x1b[1;33m", "\x1b[40m", "\x1b[5;10H", "Hello");
  const Case cases[] = {
      {"second section missing", two_steps, "DELAY_COLORS", {first, second}},
      {"no DELAY_COLORS", without(two_steps, "DELAY_COLORS"), "DELAY_COLORS", {}},
      {"no STRING", without(two_steps, "STRING"), "STRING", {}},
      {"no COLORS", without(two_steps, "COLORS"), "COLORS", {}},
      {"no XPOS", without(two_steps, "XPOS"), "XPOS", {}},
      {"no YPOS", without(two_steps, "YPOS"), "YPOS", {}},
      {"no FGCOLOR_2", without(two_steps, "FGCOLOR_2"), "FGCOLOR_2", {first}},
      // The foreground code of the step went out before the message.
      {"no BGCOLOR_1", without(two_steps, "BGCOLOR_1"), "BGCOLOR_1", {"\x1b[0;31m"}},
      {"no DELAY_STRINGS", without(two_steps, "DELAY_STRINGS"), "DELAY_STRINGS", {first, second}},
  };
  for (const auto& c : cases) {
    terminal.text.clear();
    line->events.clear();
    line->closed = false;
    const std::string count = c.name == "second section missing" ? "2" : "1";
    dir.write("VORLIX.CTL", "[MAIN]\r\nSTRINGANZ=" + count +
                                "\r\nDOORINFO=" + dir.file("DORINFO1.DEF") +
                                "\r\n[PORTS]\r\nCOM1=/fake/com1\r\n" + c.config);
    EXPECT_EQ(run(), presenter::kExitFailure) << c.name;
    EXPECT_EQ(line->writes(), c.sent) << c.name;
    EXPECT_TRUE(line->closed) << c.name << ": the message closes the line";
    const auto& text = local_text();
    ASSERT_GE(text.size(), parameter_message(c.missing).size());
    EXPECT_EQ(text.substr(text.size() - parameter_message(c.missing).size()),
              parameter_message(c.missing))
        << c.name;
  }
}

TEST_F(PresentationTest, CarrierLostEndsWithTheMessageAndSendsNothingMore) {
  write_standard_config({StringSection{}, StringSection{}});
  int tests = 0;
  line->carrier_fn = [&] { return ++tests < 3 ? 1 : 0; };  // lost after the first section
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(line->writes().size(), 2U) << "two steps, then nothing";
  EXPECT_TRUE(line->closed);
  EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{100, 100, 500, 1000}));
  // The console is cleared in black and the message stands on row 3.
  const std::string message = cp437(" ■ εRRσR: CÆRRIεR DRσPεD ... ");
  EXPECT_EQ(row_text(screen(), 3).substr(0, message.size()), message);
  EXPECT_EQ(screen().at(1, 3).attr, 0x1F);
  EXPECT_EQ(screen().at(10, 5), (console::Cell{' ', 0x0F})) << "the string is gone";
  EXPECT_EQ(screen().at(80, 25), (console::Cell{' ', 0x0F}));
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(console.cursor_shape(), console::CursorShape::hidden) << "no closing code";
}

TEST_F(PresentationTest, APauseOnTheRealClockEndsWhenTheCarrierDrops) {
  // A line with nothing to poll, its carrier read as a serial port's DCD
  // is: it drops 300 ms into a pause of 9999 ms.
  base::MonotonicClock real;
  console::Console on_time({80, 25}, terminal, real);
  presenter::Platform timed{on_time};
  timed.open_line = platform.open_line;
  StringSection s;
  s.delay_colors = "9999";
  write_standard_config({s});
  const auto start = std::chrono::steady_clock::now();
  line->carrier_fn = [&] { return std::chrono::steady_clock::now() - start < 300ms ? 1 : 0; };
  std::vector<const char*> argv{program.c_str()};
  EXPECT_EQ(presenter::run_door(1, argv.data(), timed), presenter::kExitFailure);
  // The message's pause of 1000 ms stays; the bound leaves room for a
  // loaded machine, far below the 9999 ms asked.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
  EXPECT_EQ(timed.report.ending, "carrier dropped");
  EXPECT_GE(line->carrier_tests, 4) << "read at least every 100 ms";
  EXPECT_EQ(line->writes().size(), 1U) << "one step, then nothing";
}

TEST_F(PresentationTest, AMessageNobodySeesHasNoPause) {
  // The operator's screen is silent (the caller is on standard output):
  // every message's pause is left out; the rest stays as it was.
  platform.messages_shown = [] { return false; };
  write_standard_config();
  write_door("COM1", "0");
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(platform.report.ending, "graphics mode not supported");

  write_door("COM1", "1");
  line->carrier = 0;
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(platform.report.ending, "carrier dropped");

  line->carrier = 1;
  write_config({{"STRINGANZ", "2"}, {"DOORINFO", dir.file("DORINFO1.DEF")}}, {StringSection{}});
  EXPECT_EQ(run(), presenter::kExitFailure);
  EXPECT_EQ(platform.report.ending, "parameter not found");
  EXPECT_EQ(clock.pauses, (std::vector<std::uint16_t>{100, 100, 500})) << "the steps' pauses only";
}

TEST_F(PresentationTest, ACloseThatFailsGives255) {
  write_standard_config({});
  line->close_result = -1;
  EXPECT_EQ(run(), presenter::kExitCloseFailed);
}

// A line gone for good in a write (the critical error) ends the run at
// once: exit code 2, no message, no pause, nothing more written (the
// closing code included), wherever the write falls.
TEST_F(PresentationTest, ALineThatIsGoneEndsTheRunAtTheFailedWrite) {
  StringSection s;
  s.colours = {{"FG_RED", "BG_BLUE"}, {"FG_YELLOW", "BG_BLACK"}, {"FG_WHITE", "BG_RED"}};
  write_config({{"STRINGANZ", "1"}, {"DOORINFO", dir.file("DORINFO1.DEF")}, {"STARTCLS", "Y"}},
               {s});
  struct Case {
    const char* name;
    int error;
    std::size_t before;  // writes that went through
    std::size_t pauses;  // the pauses made before the failure
    int carrier_tests;   // and the carrier tests
  };
  const Case cases[] = {
      {"the start clear", EIO, 0, 0, 0},
      {"the first step", EPIPE, 1, 0, 1},
      {"the last step", ECONNRESET, 3, 2, 3},
      {"the closing code", ENXIO, 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line->events.clear();
    line->write_calls = 0;
    line->carrier_tests = 0;
    line->closed = false;
    clock.pauses.clear();
    terminal.text.clear();
    line->write_error = c.error;
    line->writes_before_error = c.before;
    EXPECT_EQ(run(), presenter::kExitCriticalError);
    EXPECT_EQ(line->write_calls, c.before + 1) << "nothing after the failed write";
    EXPECT_EQ(clock.pauses.size(), c.pauses);
    EXPECT_EQ(line->carrier_tests, c.carrier_tests);
    EXPECT_EQ(local_text().find(cp437("■")), std::string::npos) << "no message";
    EXPECT_TRUE(line->closed);
    EXPECT_EQ(platform.report.ending, "the caller's line failed");
  }
}

TEST_F(PresentationTest, AChangeToTheConfigurationDuringTheRunIsSeen) {
  write_standard_config({StringSection{}});
  bool changed = false;
  clock.on_pause = [&](std::uint16_t) {
    if (changed) return;
    changed = true;
    std::string text = read_file(dir.file("VORLIX.CTL"));
    text.replace(text.find("FG_YELLOW"), 9, "FG_GREEN");
    dir.write("VORLIX.CTL", text);
  };
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(line->writes()[1], step("\x1b[0;32m", "\x1b[40m", "\x1b[5;10H", "Hello"));
}

}  // namespace
}  // namespace vorlix::testing
