// The command table and the colour parameter table: complete, without
// duplicates, and in step with the terminal's own colour sequences.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ansi/colour_table.h"
#include "ansi/commands.h"
#include "console/ansi_terminal.h"

namespace vorlix::ansi {
namespace {

TEST(CommandTable, NamesEachCommandOnceByItsFinalByte) {
  const std::string finals = "ABCDHJKmsu";
  std::set<std::uint8_t> seen_finals;
  std::set<Command> seen_commands;
  for (const CommandRule& rule : kCommandRules) {
    EXPECT_NE(finals.find(static_cast<char>(rule.final)), std::string::npos) << rule.final;
    EXPECT_TRUE(seen_finals.insert(rule.final).second) << "duplicate final " << rule.final;
    EXPECT_NE(rule.command, Command::none) << rule.final;
    EXPECT_TRUE(seen_commands.insert(rule.command).second) << "duplicate command at " << rule.final;
  }
  EXPECT_EQ(seen_finals.size(), finals.size());
  // Every other byte, other letter cases included, names nothing.
  for (int b = 0; b < 256; ++b) {
    const bool listed = seen_finals.count(static_cast<std::uint8_t>(b)) != 0;
    EXPECT_EQ(command_for(static_cast<std::uint8_t>(b)) != Command::none, listed) << b;
  }
  EXPECT_EQ(command_for('a'), Command::none);
  EXPECT_EQ(command_for('M'), Command::none);
  EXPECT_EQ(command_for('f'), Command::none);
}

TEST(ColourTable, ListsEachValueOnce) {
  std::set<int> expected = {0, 1, 5};
  for (int v = 30; v <= 37; ++v) expected.insert(v);
  for (int v = 40; v <= 47; ++v) expected.insert(v);
  std::set<int> seen;
  for (const ColourRule& rule : kColourRules)
    EXPECT_TRUE(seen.insert(rule.value).second) << "duplicate value " << int{rule.value};
  EXPECT_EQ(seen, expected);
  // Values the table does not list keep every bit.
  for (int v = -300; v < 300; ++v) {
    if (expected.count(v) != 0) continue;
    for (int a = 0; a < 256; ++a)
      ASSERT_EQ(apply_colour(static_cast<std::uint8_t>(a), v), a) << "value " << v;
  }
}

// A colour value of a file selects the same colour that the console shows
// for the resulting attribute: the terminal writes the value back.
TEST(ColourTable, AgreesWithTheTerminalsColourSequences) {
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t fg = apply_colour(0x07, 30 + i);
    EXPECT_EQ(console::AnsiTerminal::sgr_for(fg), "\x1b[0;" + std::to_string(30 + i) + ";40m");
    const std::uint8_t bright = apply_colour(apply_colour(0x07, 1), 30 + i);
    EXPECT_EQ(console::AnsiTerminal::sgr_for(bright), "\x1b[0;" + std::to_string(90 + i) + ";40m");
    const std::uint8_t bg = apply_colour(0x07, 40 + i);
    EXPECT_EQ(console::AnsiTerminal::sgr_for(bg), "\x1b[0;37;" + std::to_string(40 + i) + "m");
  }
  EXPECT_EQ(console::AnsiTerminal::sgr_for(apply_colour(0x07, 5)), "\x1b[0;37;40;5m");
}

TEST(ColourTable, KeepsWhatEachValueDoesNotName) {
  const std::uint8_t a = 0xFF;           // every bit set
  EXPECT_EQ(apply_colour(a, 31), 0xFC);  // foreground bits 0-2 only: red, intensity kept
  EXPECT_EQ(apply_colour(a, 44), 0x9F);  // background bits 4-6 only: blue, blink kept
  EXPECT_EQ(apply_colour(0x12, 1), 0x1A);
  EXPECT_EQ(apply_colour(0x12, 5), 0x92);
  EXPECT_EQ(apply_colour(a, 0), 0x07);
}

TEST(ColourTable, AppliesFieldsFromLeftToRight) {
  EXPECT_EQ(apply_colours(0x07, "1;31"), 12);
  EXPECT_EQ(apply_colours(0x07, "31;1"), 12);
  EXPECT_EQ(apply_colours(0x1E, ""), 7);    // one empty field: 0
  EXPECT_EQ(apply_colours(0x1E, "1;"), 7);  // the empty last field is 0
  EXPECT_EQ(apply_colours(0x07, "5;44"), 0x97);
  EXPECT_EQ(apply_colours(0x07, "1;0;32"), 2);
  EXPECT_EQ(apply_colours(0x07, " 1; +34"), 0x09);   // numbers as the decimal conversion reads them
  EXPECT_EQ(apply_colours(0x07, "1x;34y"), 0x09);    // the rest of a field is ignored
  EXPECT_EQ(apply_colours(0x07, "38;5;196"), 0x87);  // 38 and 196 unknown, 5 blinks
  EXPECT_EQ(apply_colours(0x07, "65567"), 4);        // 31 modulo 65536: red
}

TEST(ColourMemo, GivesWhatTheTextGivesAlsoWhenTextsShareASlot) {
  // Every text of up to three fields of one or two digits, and some odd
  // ones: far more texts than the memo has slots, met in two rounds.
  std::vector<std::string> texts = {"",      ";",         ";;",        "0",  "1;",
                                    " 1",    "+5",        "-1",        "1x", "000",
                                    "65537", "1;31;44;5", "0;1;33;40", "07", "44m"};
  for (int a = 0; a < 100; a += 3) {
    texts.push_back(std::to_string(a));
    for (int b = 0; b < 100; b += 7) {
      texts.push_back(std::to_string(a) + ";" + std::to_string(b));
      texts.push_back(std::to_string(b) + ";" + std::to_string(a) + ";1");
    }
  }
  ColourMemo memo;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      for (const int attr : {0x00, 0x07, 0x1E, 0x8F, 0xFF}) {
        const auto a = static_cast<std::uint8_t>(attr);
        ASSERT_EQ(memo.apply(a, text), apply_colours(a, text)) << "'" << text << "' on " << attr;
      }
    }
  }
}

}  // namespace
}  // namespace vorlix::ansi
