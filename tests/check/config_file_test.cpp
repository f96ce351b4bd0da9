// vorlix-check's reading of a configuration against the door's own: its
// bounded pass over the lines must find every value, line number and header
// exactly where the profile library's lookup does, whatever the text holds
// (carriage returns anywhere, Ctrl-Z, zero bytes, lines longer than what it
// keeps, a last line without a line feed).

#include "config_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "profile/line_reader.h"
#include "profile/profile_scan.h"
#include "support/temp_dir.h"
#include "utf8.h"

namespace vorlix::testing {
namespace {

using check::ConfigFile;

// Compares every lookup of the checker with the library's on text.
void expect_same_lookups(const std::string& text, const std::string& trace) {
  SCOPED_TRACE(trace);
  TempDir dir;
  std::string reason;
  const auto file = ConfigFile::load(dir.write("c.CTL", text), reason);
  ASSERT_TRUE(file) << reason;
  for (const std::string section : {"A", "b", "", "A=B"}) {
    for (const std::string key : {"A", "b", "", " A"}) {
      profile::LineReader reader{std::string_view(text)};
      const auto door = profile::find_key(reader, section, key);
      const auto mine = file->lookup(section, key);
      ASSERT_EQ(mine.has_value(), door.has_value()) << "[" << section << "] " << key;
      if (!door) continue;
      EXPECT_EQ(mine->line, door->line_number) << "[" << section << "] " << key;
      EXPECT_EQ(mine->length, door->value.size());
      EXPECT_EQ(mine->text, door->value.substr(0, mine->text.size()));
      EXPECT_GE(mine->text.size(), std::min<std::size_t>(door->value.size(), 256));
    }
    profile::LineReader reader{std::string_view(text)};
    EXPECT_EQ(file->first_header(section), profile::find_section(reader, section)) << section;
  }
  // The kept lines are the reader's lines, cut.
  profile::LineReader reader{std::string_view(text)};
  std::string_view line;
  auto kept = file->lines().begin();
  while (reader.next(line)) {
    if (kept == file->lines().end() || kept->number != reader.line_number()) continue;
    EXPECT_EQ(kept->length, line.size()) << "line " << kept->number;
    EXPECT_EQ(kept->text(), line.substr(0, ConfigFile::kKept)) << "line " << kept->number;
    ++kept;
  }
  EXPECT_EQ(kept, file->lines().end()) << "a kept line the reader does not give";
}

TEST(ConfigFile, FindsWhatTheDoorFinds) {
  const std::string long_value(3000, 'v');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain", "[A]\nA=1\nb=2\n"},
      {"CR LF, a CR inside a line and before the '['", "[A]\r\nA\r=1\r\n\r[b]\r\nb=\r2\r\n"},
      {"a last line without a line feed, then carriage returns only", "[A]\nA=1\n\r\r"},
      {"Ctrl-Z hides the rest", "[A]\nb=1\x1A\nA=2\n[b]\nA=3\n"},
      {"a repeat directly after the body", "[A]\nx\n[A]\nA=2\n[a]\nb=3\n"},
      {"a body ends at a line beginning with '['", "[A]\n[x\nA=1\n[A]\nb=2\n"},
      {"a header behind a blank is no header", " [A]\nA=1\n[A] \nA=2\n[A]\nA=3\n"},
      {"zero bytes", std::string("[A]\nA=\0x\n[b\0]\nb=2\n", 18)},
      {"a value longer than what is kept", "[A]\nA=" + long_value + "\nb=2\n"},
      {"a key longer than what is kept", "[A]\n" + long_value + "=1\nA=2\n"},
      {"a header longer than what is kept", "[" + long_value + "]\nA=1\n[A]\nA=2\n"},
      {"a header with '='", "[A=B]\nA=1\n"},
      {"keys before the first header", "A=1\n[A]\n"},
  };
  for (const auto& c : cases) expect_same_lookups(c.text, c.name);
}

// Texts made of the pieces that the rules turn on, in random order (a
// fixed seed: every run tries the same texts).
TEST(ConfigFile, FindsWhatTheDoorFindsInRandomTexts) {
  const std::string pieces[] = {"[",   "]",   "=",   "A",  "a",  "b",       "\r",
                                "\n",  "\n",  "\n",  " ",  "x",  "\x1A",    std::string(1, '\0'),
                                "[A]", "[b]", "[a]", "A=", "b=", "[A=B]\n", std::string(700, 'x')};
  std::mt19937 random(20261201);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 40);
  for (int n = 0; n < 300; ++n) {
    std::string text;
    for (int i = count(random); i > 0; --i) text += pieces[piece(random)];
    expect_same_lookups(text, "text " + std::to_string(n));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ConfigFile, TellsTheByteOrderMarkAndWhatACtrlZHides) {
  TempDir dir;
  std::string reason;
  const struct {
    std::string text;
    bool mark;
    std::optional<std::size_t> hidden;
  } cases[] = {
      {"\xEF\xBB\xBF[A]\n", true, std::nullopt},
      {"\xEF\xBB", false, std::nullopt},
      {"[A]\nA=1\n\x1A \r\n\t\x1A", false, std::nullopt},
      {"[A]\nA=1\n\x1A\r\n[B]\n", false, 3},
      {"[A]\nA=1\x1A\x1A x", false, 2},
  };
  for (const auto& c : cases) {
    const auto file = ConfigFile::load(dir.write("c.CTL", c.text), reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->byte_order_mark(), c.mark) << c.text;
    EXPECT_EQ(file->hidden_after_ctrl_z(), c.hidden) << c.text;
  }
}

// Text typed in a UTF-8 editor, told from code page 437 bytes: well-formed
// sequences only, and the whole text.
TEST(Utf8, TextIsUtf8OnlyWhenWellFormedThroughout) {
  const struct {
    std::string text;
    bool cut;
    bool utf8;
    char32_t first;
  } cases[] = {
      {"plain ASCII", false, false, 0},
      {"Caf\xC3\xA9", false, true, 0xE9},
      {"\xE2\x96\x91\xF0\x9F\x98\x80", false, true, 0x2591},
      {"\xB0\xB1\xB2", false, false, 0},      // code page 437 shades
      {"\xC4\xB4 \xDB", false, false, 0},     // a pair that is UTF-8, then a lone byte
      {"\xC0\x80", false, false, 0},          // overlong
      {"\xE0\x9F\xBF", false, false, 0},      // overlong
      {"\xED\xA0\x80", false, false, 0},      // a surrogate
      {"\xF4\x90\x80\x80", false, false, 0},  // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", false, true, 0x10FFFF},
      {"a\xC3\xA9\xE2\x96", false, false, 0},   // the last one unfinished
      {"a\xC3\xA9\xE2\x96", true, true, 0xE9},  // ... where the text was cut
  };
  for (const auto& c : cases) {
    char32_t first = 0;
    EXPECT_EQ(check::is_utf8_text(c.text, c.cut, first), c.utf8) << c.text;
    if (c.utf8) {
      EXPECT_EQ(first, c.first) << c.text;
    }
  }
  EXPECT_TRUE(check::has_cp437_form(U'a'));
  EXPECT_TRUE(check::has_cp437_form(0x2591));   // the shade of 0xB0
  EXPECT_TRUE(check::has_cp437_form(0x00A0));   // 0xFF
  EXPECT_FALSE(check::has_cp437_form(0x2026));  // an ellipsis
  EXPECT_FALSE(check::has_cp437_form(0x263A));  // the face of 0x01: no character to iconv
}

// Where iconv would stop on the whole file: past a Ctrl-Z too, and at the
// line where a broken sequence began.
TEST(ConfigFile, TellsWhereIconvWouldStop) {
  TempDir dir;
  std::string reason;
  const struct {
    std::string text;
    std::optional<std::size_t> not_utf8;
    std::optional<std::size_t> no_cp437;
    char32_t character;
  } cases[] = {
      {"[A]\nA=\xE2\x96\x91\n", std::nullopt, std::nullopt, 0},
      {"[A]\nA=\xE2\x80\xA6\nB=\xE2\x98\xBA\n", std::nullopt, 2, 0x2026},
      {"[A]\nA=\xC3\n\xA9\n", 2, std::nullopt, 0},
      {"[A]\n\x1A\n\n\xB0", 4, std::nullopt, 0},
      {"[A]\nA=\xE2\x96", 2, std::nullopt, 0},
      {"\xF0\x9F\x98\x80\n\xFF", 2, 1, 0x1F600},
  };
  for (const auto& c : cases) {
    const auto file = ConfigFile::load(dir.write("c.CTL", c.text), reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->encoding().not_utf8_line, c.not_utf8) << c.text;
    EXPECT_EQ(file->encoding().no_cp437_line, c.no_cp437) << c.text;
    if (c.no_cp437) {
      EXPECT_EQ(file->encoding().no_cp437, c.character) << c.text;
    }
  }
}

}  // namespace
}  // namespace vorlix::testing
