// The commands of ANSI art and how they act on a sink, shared by both
// interpreters: bytes -> SequenceReader -> carry_out -> sink.
//
// The command table
// -----------------
//
// The command table maps a final byte (compared as a byte, so case matters)
// to a command; every other final byte, "E", "f", "h", "j" and so on, names
// nothing and the sequence has no effect.
//
// Sinks
// -----
//
// A sink is where the cells go (the console, a cell buffer): a
// CommandSink below. carry_out works in 0-based coordinates and asks the
// sink for:
//   int column() const, row() const          the cursor
//   int last_column() const, last_row() const  width - 1, height - 1
//   void move_to(int column, int row)        may lie outside the area: the
//                                            sink ignores or clamps it
//   void erase_display(), erase_line()
//   std::uint8_t attribute() const; void set_attribute(std::uint8_t)
//   void save_position(), restore_position()
// and it may be a WatchingSink, with
//   void other_sequence(std::uint8_t final, std::string_view parameters)
// which is told of every sequence that names no command (a tool notes
// modes such as ESC[?33h with it); the sequence still has no effect.
// interpret() takes an ArtSink: one that also takes the text between
// sequences (text(bytes), and consume_text as the reader's TextConsumer may
// have it) and keeps the colour texts it has met (colour_memo()).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>

#include "ansi/colour_table.h"
#include "ansi/parameters.h"
#include "ansi/sequence_reader.h"

namespace vorlix::ansi {

enum class Command : std::uint8_t {
  none,
  cursor_up,         // CUU, "A"
  cursor_down,       // CUD, "B"
  cursor_forward,    // CUF, "C"
  cursor_back,       // CUB, "D"
  cursor_position,   // CUP, "H"
  erase_display,     // ED, "J", whatever its parameter
  erase_line,        // EL, "K", from the cursor to the end of the row
  colours,           // SGR, "m"
  save_position,     // "s"
  restore_position,  // "u"
};

struct CommandRule {
  std::uint8_t final;
  Command command;
};

inline constexpr std::array<CommandRule, 10> kCommandRules = {{
    {'A', Command::cursor_up},
    {'B', Command::cursor_down},
    {'C', Command::cursor_forward},
    {'D', Command::cursor_back},
    {'H', Command::cursor_position},
    {'J', Command::erase_display},
    {'K', Command::erase_line},
    {'m', Command::colours},
    {'s', Command::save_position},
    {'u', Command::restore_position},
}};

inline constexpr std::array<Command, 256> kCommandByFinal = [] {
  std::array<Command, 256> table{};  // Command::none
  for (const CommandRule& rule : kCommandRules) table[rule.final] = rule.command;
  return table;
}();

[[nodiscard]] constexpr Command command_for(std::uint8_t final) {
  return kCommandByFinal[final];
}

template <class S>
concept CommandSink = requires(S& sink, const S& seen, int n, std::uint8_t attribute) {
  { seen.column() } -> std::convertible_to<int>;
  { seen.row() } -> std::convertible_to<int>;
  { seen.last_column() } -> std::convertible_to<int>;
  { seen.last_row() } -> std::convertible_to<int>;
  sink.move_to(n, n);
  sink.erase_display();
  sink.erase_line();
  { seen.attribute() } -> std::convertible_to<std::uint8_t>;
  sink.set_attribute(attribute);
  sink.save_position();
  sink.restore_position();
};

template <class S>
concept WatchingSink = CommandSink<S> &&
    requires(S& sink, std::uint8_t final, std::string_view parameters) {
  sink.other_sequence(final, parameters);
};

template <class S>
concept ArtSink = CommandSink<S> && requires(S& sink, std::span<const std::uint8_t> run) {
  sink.text(run);
  { sink.colour_memo() } -> std::same_as<ColourMemo&>;
};

// A cursor movement by n towards 0: to 0 when n would go past it. A negative
// n moves the other way, without limit: the sink decides what an outside
// position means.
[[nodiscard]] constexpr int step_back(int pos, int n) {
  return n <= pos ? pos - n : 0;
}
// A cursor movement by n towards last: to last when n would go past it.
[[nodiscard]] constexpr int step_forward(int pos, int n, int last) {
  return n <= last - pos ? pos + n : last;
}

template <CommandSink Sink>
void carry_out(Sink& sink, std::uint8_t final, std::string_view parameters, ColourMemo& colours) {
  const Command command = command_for(final);
  // Colours are most of the sequences in art: tested first, they cost one
  // well-predicted branch instead of a jump through the switch.
  if (command == Command::colours) {
    sink.set_attribute(colours.apply(sink.attribute(), parameters));
    return;
  }
  switch (command) {
    case Command::none:
      if constexpr (WatchingSink<Sink>) sink.other_sequence(final, parameters);
      break;
    case Command::cursor_up:
      sink.move_to(sink.column(), step_back(sink.row(), movement_count(parameters)));
      break;
    case Command::cursor_down:
      sink.move_to(sink.column(),
                   step_forward(sink.row(), movement_count(parameters), sink.last_row()));
      break;
    case Command::cursor_forward:
      sink.move_to(step_forward(sink.column(), movement_count(parameters), sink.last_column()),
                   sink.row());
      break;
    case Command::cursor_back:
      sink.move_to(step_back(sink.column(), movement_count(parameters)), sink.row());
      break;
    case Command::cursor_position: {
      const PositionParameters p = position_parameters(parameters);
      sink.move_to(p.keep_column ? sink.column() : p.column - 1, p.row - 1);
      break;
    }
    case Command::erase_display:
      sink.erase_display();
      break;
    case Command::erase_line:
      sink.erase_line();
      break;
    case Command::colours:
      break;  // carried out above
    case Command::save_position:
      sink.save_position();
      break;
    case Command::restore_position:
      sink.restore_position();
      break;
  }
}

// Joins a sink to the sequence reader: text runs go to the sink, sequences
// through carry_out.
template <ArtSink Sink>
struct CommandHandler {
  Sink& sink;
  ColourMemo& colours;
  void text(std::span<const std::uint8_t> run) { sink.text(run); }
  // A sink that can find the end of its text itself does it in the same
  // pass that stores the text.
  const std::uint8_t* consume_text(const std::uint8_t* p, const std::uint8_t* end) requires
      requires(Sink& s) {
    { s.consume_text(p, end) } -> std::same_as<const std::uint8_t*>;
  }
  { return sink.consume_text(p, end); }
  void sequence(std::uint8_t final, std::string_view parameters) {
    carry_out(sink, final, parameters, colours);
  }
  // A short sequence, most often a colour: applied here with the text's
  // bytes already in a word, everything else through carry_out.
  void short_sequence(std::uint8_t final, std::string_view parameters, std::uint64_t word) {
    if (command_for(final) == Command::colours) {
      sink.set_attribute(colours.apply(sink.attribute(), parameters, word));
      return;
    }
    carry_out(sink, final, parameters, colours);
  }
};

// Feeds bytes through reader into sink. The reader keeps an open sequence
// for the next call.
template <ArtSink Sink>
void interpret(SequenceReader& reader, std::span<const std::uint8_t> bytes, Sink& sink) {
  CommandHandler<Sink> handler{sink, sink.colour_memo()};
  reader.feed(bytes, handler);
}

}  // namespace vorlix::ansi
