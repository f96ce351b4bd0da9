// The colour parameter table: how each value of a colour sequence (SGR,
// "m") changes a text attribute (bits 0-3 foreground, 4-6 background,
// 7 blink). Both interpreters use it.
//
// Each listed value keeps some bits of the attribute and sets others:
// new = (old AND keep) OR set. 0 is light gray on black; 1 sets the
// intensity bit and 5 the blink bit; 30-37 replace the three low foreground
// bits (so the intensity bit stays), 40-47 the background bits. A value the
// table does not list (2-4, 6-29, 38, 39, above 47, negative) changes
// nothing. The ECMA-48 colour order (red = 1, blue = 4) is the reverse of
// the PC's (blue = 1, red = 4), hence the order of the "set" column.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ansi/parameters.h"
#include "common/swar.h"

namespace vorlix::ansi {

struct ColourRule {
  std::uint8_t value;
  std::uint8_t keep;
  std::uint8_t set;
};

inline constexpr std::array<ColourRule, 19> kColourRules = {{
    {0, 0x00, 0x07},   // reset: light gray on black
    {1, 0xFF, 0x08},   // intensity
    {5, 0xFF, 0x80},   // blink
    {30, 0xF8, 0x00},  // foreground black
    {31, 0xF8, 0x04},  // red
    {32, 0xF8, 0x02},  // green
    {33, 0xF8, 0x06},  // brown
    {34, 0xF8, 0x01},  // blue
    {35, 0xF8, 0x05},  // magenta
    {36, 0xF8, 0x03},  // cyan
    {37, 0xF8, 0x07},  // light gray
    {40, 0x8F, 0x00},  // background black
    {41, 0x8F, 0x40},  // red
    {42, 0x8F, 0x20},  // green
    {43, 0x8F, 0x60},  // brown
    {44, 0x8F, 0x10},  // blue
    {45, 0x8F, 0x50},  // magenta
    {46, 0x8F, 0x30},  // cyan
    {47, 0x8F, 0x70},  // light gray
}};

// The rules indexed by value, for values 0 to kColourValueLimit - 1; an
// unlisted value keeps every bit.
inline constexpr int kColourValueLimit = 48;
inline constexpr std::array<ColourRule, kColourValueLimit> kColourByValue = [] {
  std::array<ColourRule, kColourValueLimit> table{};
  for (int v = 0; v < kColourValueLimit; ++v)
    table[static_cast<std::size_t>(v)] = {static_cast<std::uint8_t>(v), 0xFF, 0x00};
  for (const ColourRule& rule : kColourRules) table[rule.value] = rule;
  return table;
}();

// One value applied to attr.
[[nodiscard]] constexpr std::uint8_t apply_colour(std::uint8_t attr, int value) {
  if (value < 0 || value >= kColourValueLimit) return attr;
  const ColourRule& rule = kColourByValue[static_cast<std::size_t>(value)];
  return static_cast<std::uint8_t>((attr & rule.keep) | rule.set);
}

// A whole parameter text applied to attr: the text is split at every ";"
// into fields, taken from left to right; an empty field (and so an empty
// text) has the value 0. Colours are most of the sequences in art, hence
// inline, and nearly every field in art is one or two digits: those are
// read on the spot, any other field by take_field.
[[nodiscard]] constexpr std::uint8_t apply_colours(std::uint8_t attr, std::string_view parameters) {
  const char* p = parameters.data();
  const char* const end = p + parameters.size();
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (;;) {
    const char* q = p;
    int value = 0;
    if (q != end && digit(*q)) {
      value = *q++ - '0';
      if (q != end && digit(*q)) value = value * 10 + (*q++ - '0');
    }
    if (q != end && *q != ';') {
      std::string_view rest(p, static_cast<std::size_t>(end - p));
      bool more = false;
      attr = apply_colour(attr, take_field(rest, more));
      if (!more) return attr;
      p = rest.data();
      continue;
    }
    attr = apply_colour(attr, value);
    if (q == end) return attr;
    p = q + 1;
  }
}

// Whatever its fields, a colour text changes an attribute as one rule
// does: new = (old AND keep) OR set, where set is what the text makes of
// 0x00 and keep OR set what it makes of 0xFF. Art repeats a few dozen short
// colour texts thousands of times, so a reading remembers the rule of each
// short text it has met and applies it with one lookup.
class ColourMemo {
 public:
  // A rule with keep and set in every byte of a word, so that it applies
  // to an attribute spread over a word (the renderer's cells are made from
  // one) as it applies to the attribute.
  struct SpreadRule {
    std::uint64_t keep = 0;
    std::uint64_t set = 0;
  };

  [[nodiscard]] std::uint8_t apply(std::uint8_t attr, std::string_view parameters) {
    const std::size_t n = parameters.size();
    if (n == 0 || n > kLongest) return apply_colours(attr, parameters);
    return apply(short_rule_keyed(parameters, key_of(parameters.data(), n)), attr);
  }

  // The same for a text of at most 7 bytes that is the start of word (the
  // bytes at the text's start, in the order of load_word).
  [[nodiscard]] std::uint8_t apply(std::uint8_t attr, std::string_view parameters,
                                   std::uint64_t word) {
    return apply(short_rule(parameters, word), attr);
  }

  // The rule of such a text.
  [[nodiscard]] const SpreadRule& short_rule(std::string_view parameters, std::uint64_t word) {
    const std::size_t n = parameters.size();
    return short_rule_keyed(parameters, (word & kKeyParts[n]) | kKeyParts[kLongest + 1 + n]);
  }

  [[nodiscard]] static std::uint8_t apply(const SpreadRule& rule, std::uint8_t attr) {
    return static_cast<std::uint8_t>((attr & rule.keep) | rule.set);
  }

 private:
  static constexpr std::size_t kLongest = 7;  // bytes of text a key holds
  static constexpr std::size_t kSlots = 256;

  // A key from a word: for a text of n bytes, the bytes of the word that
  // hold it (entry n), and its length in the top byte (entry 8 + n).
  static constexpr std::array<std::uint64_t, 2 * (kLongest + 1)> kKeyParts = [] {
    std::array<std::uint64_t, 2 * (kLongest + 1)> parts{};
    for (std::size_t n = 0; n <= kLongest; ++n) {
      parts[n] = n == 0 ? 0 : ~0ULL >> (64 - 8 * n);
      parts[kLongest + 1 + n] = static_cast<std::uint64_t>(n) << 56;
    }
    return parts;
  }();

  // 32 bytes, so that a slot's place is a shift of its number.
  struct alignas(32) Entry {
    std::uint64_t key = ~0ULL;  // no text has this key: a length is below 8
    SpreadRule rule;
  };

  const SpreadRule& short_rule_keyed(std::string_view parameters, std::uint64_t key) {
    Entry& e = entries_[slot_of(key)];
    if (e.key != key) remember(e, parameters, key);
    return e.rule;
  }

  // Out of line: a reading meets each text once, and the lookups it would
  // take space from are the renderer's tightest loop.
  [[gnu::noinline]] static void remember(Entry& e, std::string_view parameters, std::uint64_t key) {
    e.key = key;
    const std::uint8_t set = apply_colours(0x00, parameters);
    const std::uint8_t keep = apply_colours(0xFF, parameters);  // keep OR set
    e.rule = {kOnes * keep, kOnes * set};
  }

  // The bytes of a text of 1 to 7 bytes and its length, as one word, read
  // with two loads whatever the length (they overlap for short texts).
  static std::uint64_t key_of(const char* p, std::size_t n) {
    std::uint64_t bytes = 0;
    if (n >= 4) {
      std::uint32_t lo = 0;
      std::uint32_t hi = 0;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
      bytes = lo | (static_cast<std::uint64_t>(hi) << (8 * (n - 4)));
    } else {
      bytes = static_cast<std::uint8_t>(p[0]) |
              (static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[n / 2])) << (8 * (n / 2))) |
              (static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[n - 1])) << (8 * (n - 1)));
    }
    return bytes | (static_cast<std::uint64_t>(n) << 56);
  }
  static std::size_t slot_of(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 56);
  }

  std::array<Entry, kSlots> entries_{};
};

}  // namespace vorlix::ansi
