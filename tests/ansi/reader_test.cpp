// The sequence reader and the reading of parameter numbers.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "ansi/block_marks.h"
#include "ansi/parameters.h"
#include "ansi/sequence_reader.h"
#include "ansi_test_util.h"
#include "common/swar.h"

namespace vorlix::ansi {
namespace {

using test_util::bytes_of;

// Writes what the reader hands on as text: T(...) for a run of text and
// S(final|parameters) for a sequence.
struct Recorder {
  std::string log;
  void text(std::span<const std::uint8_t> run) {
    log += "T(" + std::string(run.begin(), run.end()) + ")";
  }
  void sequence(std::uint8_t final, std::string_view parameters) {
    log += "S(" + std::string(1, static_cast<char>(final)) + "|" + std::string(parameters) + ")";
  }
};

// Runs of text may be cut where the input was cut; joined, they are the
// same. This joins neighbouring runs so that logs compare across cuts.
std::string joined(std::string log) {
  for (std::size_t at; (at = log.find(")T(")) != std::string::npos;) log.erase(at, 3);
  return log;
}

std::string read_whole(std::string_view input) {
  SequenceReader reader;
  Recorder rec;
  reader.feed(bytes_of(input), rec);
  return rec.log;
}

const std::string k62(62, '1');
const std::string k63(63, '1');

struct ReaderCase {
  const char* name;
  std::string input;
  std::string events;
};

const std::vector<ReaderCase> kReaderCases = {
    {"plain text", "abc", "T(abc)"},
    {"empty", "", ""},
    {"sequence between text", "a\x1b[1;31mb", "T(a)S(m|1;31)T(b)"},
    {"empty parameters", "\x1b[m", "S(m|)"},
    {"lower-case final", "\x1b[2j", "S(j|2)"},
    {"private parameters", "\x1b[?25h", "S(h|?25)"},
    {"ESC not followed by [ vanishes with the next byte", "a\x1bXb", "T(a)T(b)"},
    {"the byte after a lone ESC is never read again", "\x1b\x1b[2J", "T([2J)"},
    {"ESC and [ as parameter bytes", "\x1b[\x1b[m", "S(m|\x1b[)"},
    {"control bytes and line breaks as parameters", "\x1b[5\r\n;3H", "S(H|5\r\n;3)"},
    {"bytes above 127 are not letters", "\x1b[1\xC1m", "S(m|1\xC1)"},
    {"a letter as byte 63", "\x1b[" + k62 + "C", "S(C|" + k62 + ")"},
    {"63 bytes without a letter: the 63rd is the final", "\x1b[" + k63 + "xy",
     "S(1|" + k62 + ")T(xy)"},
    {"cut off by the end", "ab\x1b[12", "T(ab)"},
    {"cut off after ESC", "ab\x1b", "T(ab)"},
    {"cut off after ESC [", "ab\x1b[", "T(ab)"},
    {"byte 26 is text", "a\032b", "T(a\032b)"},
    {"NUL is text", std::string("a\0b", 3), std::string("T(a\0b)", 6)},
};

TEST(SequenceReader, SplitsTextAndSequences) {
  for (const auto& c : kReaderCases) EXPECT_EQ(read_whole(c.input), c.events) << c.name;
}

// The file is read in pieces; a sequence may straddle two of them. Every
// cut, and one byte at a time, must read as the whole does.
TEST(SequenceReader, ReadsTheSameWhereverTheInputIsCut) {
  std::vector<std::string> inputs;
  for (const auto& c : kReaderCases) inputs.push_back(c.input);
  inputs.push_back("x\x1b[" + std::string(30, ';') + "\x1b[" + std::string(40, '2') + "mabc");
  for (const auto& input : inputs) {
    const std::string whole = joined(read_whole(input));
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      SequenceReader reader;
      Recorder rec;
      reader.feed(bytes_of(std::string_view(input).substr(0, cut)), rec);
      reader.feed(bytes_of(std::string_view(input).substr(cut)), rec);
      EXPECT_EQ(joined(rec.log), whole) << "cut at " << cut << " of " << input;
    }
    SequenceReader reader;
    Recorder rec;
    for (const char ch : input) reader.feed(bytes_of(std::string_view(&ch, 1)), rec);
    EXPECT_EQ(joined(rec.log), whole) << "byte by byte: " << input;
  }
}

struct NumberCase {
  std::string text;
  std::int16_t value;
};

TEST(Parameters, ReadNumbersByTheDecimalConversion) {
  const std::vector<NumberCase> cases = {
      {"", 0},
      {"5", 5},
      {"007", 7},
      {" \t\n\v\f\r42", 42},
      {"+3", 3},
      {"-3", -3},
      {"12ab", 12},
      {"5;10", 5},
      {";5", 0},
      {"-", 0},
      {"--5", 0},
      {"- 5", 0},
      {"?25", 0},
      {std::string("\0005", 2), 0},  // NUL is not white space
      {"32767", 32767},
      {"32768", -32768},
      {"40000", -25536},
      {"65537", 1},
      {"99999999999999999999", -1},  // modulo 65536, however long
      {"-99999999999999999999", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parameter_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(Parameters, MovementCountIsOneWhenEmpty) {
  EXPECT_EQ(movement_count(""), 1);
  EXPECT_EQ(movement_count("0"), 0);
  EXPECT_EQ(movement_count("5;9"), 5);
  EXPECT_EQ(movement_count(";9"), 0);
  EXPECT_EQ(movement_count("-4"), -4);
}

TEST(Parameters, PositionParameters) {
  struct Case {
    const char* text;
    int row, column;
    bool keep_column;
  };
  const Case cases[] = {
      {"", 1, 1, false},   {"10;20", 10, 20, false}, {"7", 7, 1, true},        {";5", 0, 5, false},
      {"3;", 3, 0, false}, {"1;2;3", 1, 2, false},   {"-2;-9", -2, -9, false},
  };
  for (const auto& c : cases) {
    const PositionParameters p = position_parameters(c.text);
    EXPECT_EQ(p.row, c.row) << c.text;
    EXPECT_EQ(p.keep_column, c.keep_column) << c.text;
    if (!c.keep_column) {
      EXPECT_EQ(p.column, c.column) << c.text;
    }
  }
}

// The word masks must find exactly the first match, for every byte value
// at every place of the word and whatever lies around it.
TEST(ByteScan, FirstMatchOfEachMaskIsExact) {
  const auto is_letter = [](std::uint8_t b) { return kIsLetter[b]; };
  const auto is_esc = [](std::uint8_t b) { return b == kEsc; };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any_byte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::uint8_t word_bytes[8];
    for (auto& b : word_bytes) b = static_cast<std::uint8_t>(any_byte(random));
    if (round < 256 * 8) {  // first every byte value at every place, in a quiet word
      for (auto& b : word_bytes) b = '0';
      word_bytes[round % 8] = static_cast<std::uint8_t>(round / 8);
    } else if (round < 256 * 9) {  // line feeds beside the bytes a borrow turns into one
      for (int i = 0; i < 8; ++i)
        word_bytes[i] = ((round >> i) & 1) != 0 ? '\n' : (i % 2 == 0 ? 0x0B : 0x8A);
    }
    const std::uint64_t w = load_word(word_bytes);
    const auto expect = [&](std::uint64_t mask, auto test) {
      int first = 8;
      for (int i = 7; i >= 0; --i)
        if (test(word_bytes[i])) first = i;
      EXPECT_EQ(mask == 0 ? 8 : first_match(mask), first) << "round " << round;
    };
    expect(letter_bytes(w), is_letter);
    expect(bytes_equal(w, kEsc), is_esc);
    expect(bytes_below(w, 0x20), [](std::uint8_t b) { return b < 0x20; });
    // The exact mask marks every match, not only the first.
    std::uint64_t every_lf = 0;
    for (int i = 0; i < 8; ++i)
      if (word_bytes[i] == '\n') every_lf |= std::uint64_t{0x80} << (8 * i);
    EXPECT_EQ(bytes_equal_exact(w, '\n'), every_lf) << "round " << round;
  }
}

// The maps of a block mark exactly the control bytes and the letters, in
// SSE2 and in words alike.
TEST(ByteScan, BlockMarksAreExact) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::array<std::uint8_t, kBlockBytes> block{};
  for (int round = 0; round < 256 * kBlockBytes + 2000; ++round) {
    if (round < 256 * kBlockBytes) {  // every byte value at every place, among letters and text
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = i % 3 == 0 ? 'm' : '0';
      block[static_cast<std::size_t>(round % kBlockBytes)] =
          static_cast<std::uint8_t>(round / kBlockBytes);
    } else {
      for (auto& b : block) b = static_cast<std::uint8_t>(any_byte(random));
    }
    BlockMarks expected;
    for (int i = 0; i < kBlockBytes; ++i) {
      const std::uint8_t b = block[static_cast<std::size_t>(i)];
      if (b < 0x20) expected.controls |= std::uint64_t{1} << i;
      if (kIsLetter[b]) expected.letters |= std::uint64_t{1} << i;
    }
    for (const BlockMarks& marks : {mark_block(block.data()), mark_block_in_words(block.data())}) {
      ASSERT_EQ(marks.controls, expected.controls) << "round " << round;
      ASSERT_EQ(marks.letters, expected.letters) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vorlix::ansi
