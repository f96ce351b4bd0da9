// The display code table: every code's bytes on the caller's line and its
// effect on the local console, VLX_END's order, and names that match nothing.

#include "display/display_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "support/fake_clock.h"
#include "support/fake_line.h"

namespace vorlix::display {
namespace {

using testing::FakeLineDevice;
using testing::LineLog;

// Each test gets its own 80 by 25 console and a remote line whose fake device records every write
// and drain in a log the fixture shares. A code is sent through send() or applied directly, then
// checked on both sides: the bytes in the log for the caller, and the attribute, cells and cursor
// for the console. Members are initialised in the order they are declared, so the screen and clock
// must stand before the console, and the log before the line whose device takes it.
class DisplayCodeTest : public ::testing::Test {
 protected:
  testing::FakeClock clock;
  console::Terminal screen;
  console::Console console{{80, 25}, screen, clock};
  std::shared_ptr<LineLog> log = std::make_shared<LineLog>();
  doorlink::RemoteLine line{std::make_unique<FakeLineDevice>(log)};

  // This path flushes, so even a name that matches nothing leaves a drain in the log. Tests that
  // need the bytes held back call apply_display_code() instead.
  int send(std::string_view name, std::string_view device = "COM1") {
    return send_display_code({console, line}, name, device);
  }
};

TEST(DisplayCodeTable, HasTwentyNineDistinctUpperCaseNames) {
  std::set<std::string_view> names;
  for (const auto& code : kDisplayCodes) {
    EXPECT_TRUE(names.insert(code.name).second) << "duplicate " << code.name;
    for (const char c : code.name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '_') << code.name;
    EXPECT_EQ(code.sequence.find_first_of("\n\r%"), std::string_view::npos) << code.name;
  }
  EXPECT_EQ(names.size(), 29U);
  // VLX_END is carried out through these names, so a part missing from the table would drop a step
  // of the ending.
  for (const auto part : kEndCodes) EXPECT_NE(find_display_code(part), nullptr) << part;
}

TEST_F(DisplayCodeTest, EachCodeSendsItsBytesAndActsOnTheConsole) {
  struct Case {
    const char* name;
    const char* sent;
    // The high digit is the background and the low digit the foreground: from 0x1E, FG_RED
    // replaces the E and gives 0x14, while BG_RED replaces the 1 and gives 0x4E.
    std::uint8_t attr_after;  // starting from 0x1E, yellow on blue
  };
  const Case cases[] = {
      {"FG_BLACK", "\x1b[0;30m", 0x10},      {"FG_BLUE", "\x1b[0;34m", 0x11},
      {"FG_GREEN", "\x1b[0;32m", 0x12},      {"FG_CYAN", "\x1b[0;36m", 0x13},
      {"FG_RED", "\x1b[0;31m", 0x14},        {"FG_MAGENTA", "\x1b[0;35m", 0x15},
      {"FG_BROWN", "\x1b[0;33m", 0x16},      {"FG_LIGHTGRAY", "\x1b[0m", 0x17},
      {"FG_DARKGRAY", "\x1b[30m", 0x18},     {"FG_LIGHTBLUE", "\x1b[1;34m", 0x19},
      {"FG_LIGHTGREEN", "\x1b[1;32m", 0x1A}, {"FG_LIGHTCYAN", "\x1b[1;36m", 0x1B},
      {"FG_LIGHTRED", "\x1b[1;31m", 0x1C},   {"FG_LIGHTMAGENTA", "\x1b[1;35m", 0x1D},
      {"FG_YELLOW", "\x1b[1;33m", 0x1E},     {"FG_WHITE", "\x1b[1;37m", 0x1F},
      {"BG_BLACK", "\x1b[40m", 0x0E},        {"BG_BLUE", "\x1b[44m", 0x1E},
      {"BG_GREEN", "\x1b[42m", 0x2E},        {"BG_CYAN", "\x1b[46m", 0x3E},
      {"BG_RED", "\x1b[41m", 0x4E},          {"BG_MAGENTA", "\x1b[45m", 0x5E},
      {"BG_BROWN", "\x1b[43m", 0x6E},        {"BG_LIGHTGRAY", "\x1b[47m", 0x7E},
  };
  for (const auto& c : cases) {
    // Both the log and the attribute start afresh for each row, so no expectation depends on the
    // row before it.
    log->events.clear();
    console.set_attribute(0x1E);
    EXPECT_EQ(send(c.name), 0);
    EXPECT_EQ(log->writes(), std::vector<std::string>{c.sent}) << c.name;
    EXPECT_EQ(console.attribute(), c.attr_after) << c.name;
  }
}

// 0x9E is the blink bit 0x80, background 1 and foreground E. FG_RED keeps only the background,
// giving 0x14; BG_BROWN keeps blink and foreground, giving 0x80 + 0x60 + 0x0E = 0xEE.
TEST_F(DisplayCodeTest, ForegroundDropsBlinkAndBackgroundKeepsIt) {
  console.set_attribute(0x9E);  // blinking yellow on blue
  send("FG_RED");
  EXPECT_EQ(console.attribute(), 0x14);
  console.set_attribute(0x9E);
  send("BG_BROWN");
  EXPECT_EQ(console.attribute(), 0xEE);
}

TEST_F(DisplayCodeTest, CursorCodesSendTheirBlanksAndSetTheShape) {
  send("CUR_HIDDEN");
  EXPECT_EQ(log->bytes(), std::string("\x1b[30m  \x1b[D"));
  EXPECT_EQ(log->bytes().size(), 10U);
  EXPECT_EQ(console.cursor_shape(), console::CursorShape::hidden);
  log->events.clear();
  send("CUR_BACK");
  EXPECT_EQ(log->bytes(), std::string("\x1b[0m  \x1b[D"));
  EXPECT_EQ(log->bytes().size(), 9U);
  EXPECT_EQ(console.cursor_shape(), console::CursorShape::underline);
}

// The five letters fill columns 1 to 5 and leave the cursor in column 6, so the clear must spare
// the 'o' and begin at the next cell.
TEST_F(DisplayCodeTest, ClearCodesClearInTheCurrentAttribute) {
  console.set_attribute(0x4F);
  console.print("hello");
  send("CLREOL");
  EXPECT_EQ(log->bytes(), "\x1b[K");
  EXPECT_EQ(console.where_x(), 6);
  EXPECT_EQ(console.screen().at(5, 1), (console::Cell{'o', 0x4F}));
  EXPECT_EQ(console.screen().at(6, 1), (console::Cell{' ', 0x4F}));
  console.set_attribute(0x1F);
  send("CLS");
  EXPECT_EQ(log->writes().back(), "\x1b[2J");
  EXPECT_EQ(console.screen().at(1, 1), (console::Cell{' ', 0x1F}));
  EXPECT_EQ(console.screen().at(80, 25), (console::Cell{' ', 0x1F}));
  EXPECT_EQ(console.where_x(), 1);
  EXPECT_EQ(console.where_y(), 1);
}

// The start differs from the expected end in colour and position. The attribute goes from 0x4E to
// 0x47 to 0x07 before the clear, which fills with the current attribute: clearing any earlier
// would leave red cells behind.
TEST_F(DisplayCodeTest, EndAppliesFourCodesInOrderEachFlushed) {
  console.set_attribute(0x4E);
  console.set_cursor_shape(0);
  console.go_to(10, 10);
  EXPECT_EQ(send("VLX_END"), 0);
  EXPECT_EQ(log->writes(),
            (std::vector<std::string>{"\x1b[0m", "\x1b[40m", "\x1b[0m  \x1b[D", "\x1b[2J"}));
  int drains = 0;
  // The comparison adds 1 for a drain and 0 for any other event.
  for (const auto& e : log->events) drains += e.kind == LineLog::Kind::drain;
  EXPECT_EQ(drains, 5) << "each nested code flushes, and the end itself";
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(console.cursor_shape(), console::CursorShape::underline);
  EXPECT_EQ(console.screen().at(80, 25), (console::Cell{' ', 0x07}));
  EXPECT_EQ(console.where_x(), 1);
}

// Applied without a flush, codes collect in the line's buffer (a colour
// step leaves in one write) while the console acts at once.
TEST_F(DisplayCodeTest, AppliedCodesWaitForTheNextFlush) {
  console.set_attribute(0x4E);
  apply_display_code({console, line}, "FG_RED");
  apply_display_code({console, line}, "VLX_END");
  // A name in the wrong case adds no bytes, so the single write below holds the red code and the
  // four ending codes only.
  apply_display_code({console, line}, "fg_red");
  EXPECT_TRUE(log->events.empty());
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(line.flush(), 0);
  EXPECT_EQ(log->writes(),
            std::vector<std::string>{"\x1b[0;31m\x1b[0m\x1b[40m\x1b[0m  \x1b[D\x1b[2J"});
}

TEST_F(DisplayCodeTest, NamesMatchExactlyOrNotAtAll) {
  // Near misses in case, spacing and length, and two colours that exist only as foregrounds: bit 7
  // of the attribute is blink, which leaves room for just eight backgrounds.
  for (const char* name : {"fg_red", "FG_RED ", " FG_RED", "FG_RE", "FG_REDX", "", "BG_YELLOW",
                           "BG_WHITE", "FG_RED\n"}) {
    log->events.clear();
    console.set_attribute(0x1E);
    EXPECT_EQ(send(name), 0) << name;
    EXPECT_EQ(log->bytes(), "") << "'" << name << "'";
    // This must stop the test on failure, because the next line indexes the first event.
    ASSERT_EQ(log->events.size(), 1U) << "still flushed: " << name;
    EXPECT_EQ(log->events[0].kind, LineLog::Kind::drain);
    EXPECT_EQ(console.attribute(), 0x1E) << name;
  }
}

// The 0 in the red sequence resets every attribute on the caller's terminal, including the blue
// just set. The console changes one half at a time: 0x07, then 0x17, then 0x14.
TEST_F(DisplayCodeTest, OrderOfAColourPairMattersOnlyOnTheCallersSide) {
  console.set_attribute(0x07);
  send("BG_BLUE");
  send("FG_RED");
  // The caller's terminal got a reset after the blue background.
  EXPECT_EQ(log->bytes(), "\x1b[44m\x1b[0;31m");
  EXPECT_EQ(console.attribute(), 0x14) << "the console keeps its blue background";
}

TEST_F(DisplayCodeTest, TheDeviceNameChangesNothing) {
  send("VLX_END", "COM1");
  // The copy is needed because the log is cleared before the second run. That run starts with the
  // console already in its end state and must still send every byte.
  const auto with_com1 = log->bytes();
  log->events.clear();
  send("VLX_END", "NUL");
  EXPECT_EQ(log->bytes(), with_com1);
}

}  // namespace
}  // namespace vorlix::display
