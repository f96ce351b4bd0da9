// The sequence reader shared by both ANSI art interpreters: it splits the
// bytes of a file into runs of text and control sequences.
//
// Control sequences
// -----------------
//
// A control sequence is ESC "[" followed by parameter bytes and ended by a
// final byte (the CSI form of ECMA-48), read with these limits:
//   - ESC followed by anything but "[" is dropped together with that byte,
//     which is not looked at again, even when it is another ESC;
//   - after ESC "[" the reading stops at the first letter ("A"-"Z",
//     "a"-"z"; no byte above 127 counts) or at the 63rd byte, whichever
//     comes first; the last byte read is the final byte, the bytes before it
//     (at most 62, any non-letter bytes at all) are the parameter text;
//   - a sequence cut off by the end of the input has no effect.
// Every other byte, control bytes included, is text; what text means is the
// handler's business.
//
// Handlers
// --------
//
// The input may come in pieces of any size: a sequence may start in one
// piece and end in the next. The reader calls a handler (SequenceHandler
// below), which has
//   void text(std::span<const std::uint8_t> run)   never empty, never ESC
//   void sequence(std::uint8_t final, std::string_view parameters)
// where final is a letter, or any byte when the sequence reached its length
// limit, and parameters is valid until the handler returns. A handler may
// also be a TextConsumer:
//   const std::uint8_t* consume_text(const std::uint8_t* p, const std::uint8_t* end)
// which handles the text from p up to the first ESC (or end) in one pass
// and gives where it stopped; the reader then calls it instead of finding
// the ESC itself and calling text(). It may go on over whole sequences that
// lie in [p, end), carrying them out as sequence() would, and stop at the
// ESC of one it leaves to the reader. And it may be a ShortSequenceHandler:
//   void short_sequence(std::uint8_t final, std::string_view parameters,
//                       std::uint64_t word)
// which the reader calls instead of sequence() for a sequence whose
// parameter text is at most 7 bytes and lies in the input with 8 bytes
// readable from its start: word holds those 8 bytes, the text in its low
// bytes (see load_word), so the handler need not read the text again.

#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/swar.h"

namespace vorlix::ansi {

// Bytes read after ESC "[" before the sequence ends whatever the last one is.
inline constexpr std::size_t kMaxSequenceBytes = 63;
// The parameter text is what comes before the final byte.
inline constexpr std::size_t kMaxParameterBytes = kMaxSequenceBytes - 1;

inline constexpr std::uint8_t kEsc = 27;

inline constexpr std::array<bool, 256> kIsLetter = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  return table;
}();

// Bytes of a word that are ASCII letters, "A"-"Z" or "a"-"z" (as
// common/swar.h marks them); exact in every byte.
[[nodiscard]] constexpr std::uint64_t letter_bytes(std::uint64_t w) {
  const std::uint64_t folded = (w | (kOnes * 0x20)) & ~kHighs;     // 0x20..0x7F per byte
  const std::uint64_t from_a = folded + kOnes * (0x80 - 'a');      // bit 7: folded >= 'a'
  const std::uint64_t past_z = folded + kOnes * (0x80 - 'z' - 1);  // bit 7: folded > 'z'
  return from_a & ~past_z & ~w & kHighs;  // ~w: no byte above 127 is a letter
}

template <class H>
concept SequenceHandler = requires(H& handler, std::span<const std::uint8_t> run,
                                   std::uint8_t final, std::string_view parameters) {
  handler.text(run);
  handler.sequence(final, parameters);
};

template <class H>
concept TextConsumer = SequenceHandler<H> && requires(H& handler, const std::uint8_t* p) {
  { handler.consume_text(p, p) } -> std::same_as<const std::uint8_t*>;
};

template <class H>
concept ShortSequenceHandler = SequenceHandler<H> &&
    requires(H& handler, std::uint8_t final, std::string_view parameters, std::uint64_t word) {
  handler.short_sequence(final, parameters, word);
};

class SequenceReader {
 public:
  template <SequenceHandler Handler>
  void feed(std::span<const std::uint8_t> input, Handler& handler);

 private:
  enum class State : std::uint8_t { ground, escape, parameters };

  static const std::uint8_t* find_esc(const std::uint8_t* p, const std::uint8_t* end) {
    return find_first(
        p, end, [](std::uint64_t w) { return bytes_equal(w, kEsc); },
        [](std::uint8_t b) { return b == kEsc; });
  }
  static const std::uint8_t* find_letter(const std::uint8_t* p, const std::uint8_t* end) {
    return find_first(p, end, letter_bytes, [](std::uint8_t b) { return kIsLetter[b]; });
  }

  // At the ESC of a sequence in the ground state: reads the sequence
  // straight from the input when it lies whole in it, else keeps what there
  // is and switches state. Gives where reading goes on.
  template <SequenceHandler Handler>
  const std::uint8_t* read_in_place(const std::uint8_t* esc, const std::uint8_t* end,
                                    Handler& handler);

  State state_ = State::ground;
  std::size_t count_ = 0;  // parameter bytes read, 0..kMaxParameterBytes
  std::array<char, kMaxParameterBytes> parameters_{};
};

template <SequenceHandler Handler>
void SequenceReader::feed(std::span<const std::uint8_t> input, Handler& handler) {
  const std::uint8_t* p = input.data();
  const std::uint8_t* const end = p + input.size();
  while (p != end) {
    switch (state_) {
      case State::ground: {
        const std::uint8_t* esc = nullptr;
        if constexpr (TextConsumer<Handler>) {
          esc = handler.consume_text(p, end);
        } else {
          esc = find_esc(p, end);
          if (esc != p) handler.text(std::span<const std::uint8_t>(p, esc));
        }
        if (esc == end) return;
        p = read_in_place(esc, end, handler);
        break;
      }
      case State::escape:
        if (*p++ == '[') {
          state_ = State::parameters;
          count_ = 0;
        } else {
          state_ = State::ground;  // ESC and this byte vanish
        }
        break;
      case State::parameters:
        while (p != end) {
          const std::uint8_t b = *p++;
          // The byte read is number count_ + 1 after ESC "[".
          if (kIsLetter[b] || count_ + 1 == kMaxSequenceBytes) {
            state_ = State::ground;
            handler.sequence(b, std::string_view(parameters_.data(), count_));
            break;
          }
          // count_ + 1 < kMaxSequenceBytes, so count_ < kMaxParameterBytes.
          parameters_[count_++] = static_cast<char>(b);
        }
        break;
    }
  }
}

template <SequenceHandler Handler>
const std::uint8_t* SequenceReader::read_in_place(const std::uint8_t* esc, const std::uint8_t* end,
                                                  Handler& handler) {
  const std::uint8_t* q = esc + 1;
  if (q == end) {
    state_ = State::escape;
    return end;
  }
  if (*q != '[') return q + 1;  // ESC and this byte vanish
  ++q;
  // Most sequences in art are short: the final letter is among the next
  // eight bytes, found with one word.
  if constexpr (ShortSequenceHandler<Handler>) {
    if (end - q >= 8) {
      const std::uint64_t word = load_word(q);
      const std::uint64_t letters = letter_bytes(word);
      if (letters != 0) {
        const int n = first_match(letters);
        handler.short_sequence(
            q[n], std::string_view(reinterpret_cast<const char*>(q), static_cast<std::size_t>(n)),
            word);
        return q + n + 1;
      }
    }
  }
  // The final byte is the first letter among the next kMaxSequenceBytes
  // bytes, else the last of them.
  const auto left = static_cast<std::size_t>(end - q);
  const std::uint8_t* const limit = left > kMaxSequenceBytes ? q + kMaxSequenceBytes : end;
  const std::uint8_t* final = find_letter(q, limit);
  if (final == limit) {
    if (limit - q != static_cast<std::ptrdiff_t>(kMaxSequenceBytes)) {
      // The input ends inside the sequence: keep its parameters (fewer than
      // kMaxSequenceBytes bytes, none of them a letter) for the next piece.
      count_ = static_cast<std::size_t>(end - q);
      std::memcpy(parameters_.data(), q, count_);
      state_ = State::parameters;
      return end;
    }
    --final;  // the 63rd byte ends the sequence whatever it is
  }
  handler.sequence(*final, std::string_view(reinterpret_cast<const char*>(q),
                                            static_cast<std::size_t>(final - q)));
  return final + 1;
}

}  // namespace vorlix::ansi
