// The cell buffer as a sink of carry_out: the one core of the cell-buffer
// renderer, shared by render_ansi_to_buffer (cell_renderer.h) and the
// tools' canvas (cell_canvas.h). What it does with each byte and sequence
// is told in cell_renderer.h; this file holds how.
//
// Two kinds of storage
// --------------------
//
// The sink comes in two kinds of storage, chosen at compile time so that
// the library's path carries nothing of the other:
//   - CellRows::caller: the caller's buffer of width x height cells, all of
//     them filled at the start (render_ansi_to_buffer, 8-bit sizes);
//   - CellRows::growing: a vector that holds only the rows down to the
//     lowest one the cursor has reached, grown as it moves down, so that a
//     canvas can be tens of thousands of rows tall and cost only what the
//     art uses. A row the vector does not hold yet is a blank in the
//     attribute of the last erase display (7 before any), exactly what the
//     caller's kind would hold there. This kind also keeps count of what
//     the art did: the rows down to the last one it drew on, the rows that
//     scrolled off the top, and it shows the sequences that name no command
//     to a watcher (they never change a cell).
// Both kinds read, move, store, scroll and clear alike: the same art gives
// the same cells in a canvas as in a caller's buffer of the same size.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ansi/block_marks.h"
#include "ansi/commands.h"
#include "common/swar.h"

namespace vorlix::ansi {

enum class CellRows : std::uint8_t { caller, growing };

// What a canvas is told of a sequence that names no command: its final
// byte and its parameter text (valid during the call).
using SequenceWatcher = std::function<void(std::uint8_t final, std::string_view parameters)>;

namespace cell_sink_detail {

inline constexpr std::uint8_t kBlank = ' ';
inline constexpr std::uint8_t kStartAttribute = 0x07;

// What a byte of text does in the buffer: all but three are stored; ESC
// ends the text (the sequence reader takes over there).
enum class ByteAction : std::uint8_t { store, carriage_return, backspace, line_feed, escape };

inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;

// The 16-bit word whose two bytes in memory are ch, then attr.
constexpr std::uint16_t cell_word(std::uint8_t ch, std::uint8_t attr) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::uint16_t>(ch | (attr << 8));
  else
    return static_cast<std::uint16_t>((ch << 8) | attr);
}

// Cells stored eight at a time from a word of eight bytes; the spreading
// below is written for little-endian memory.
inline constexpr bool kWordCells = std::endian::native == std::endian::little;

// Four bytes of text (the first in the low bits) as four cells, character
// and attribute in memory order.
constexpr std::uint64_t spread_cells(std::uint32_t text, std::uint8_t attr) {
  std::uint64_t x = text;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
  return x | (0x0100010001000100ULL * attr);
}

// The first n (0 to 8) of the eight bytes of text as cells at cells, the
// attribute taken from attrs (which holds it in every byte); the eight
// cells there are read and the ones after the first n written back as they
// were. store_sixteen_cells does the same for the first n (0 to 16) of the
// sixteen bytes at text.
#if defined(__SSE2__)
// 0 where a cell is written, 0xFF where one is kept: the mask of the
// sixteen cells of which n are written starts 32 - 2n bytes in, that of
// eight cells 16 - 2n bytes in.
inline constexpr std::array<std::uint8_t, 64> kKeptCells = [] {
  std::array<std::uint8_t, 64> m{};
  for (std::size_t i = 32; i < m.size(); ++i) m[i] = 0xFF;
  return m;
}();

inline __m128i merge_cells(__m128i fresh, __m128i old, const std::uint8_t* kept_mask) {
  __m128i kept = _mm_setzero_si128();
  std::memcpy(&kept, kept_mask, sizeof kept);
  return _mm_or_si128(_mm_andnot_si128(kept, fresh), _mm_and_si128(kept, old));
}

// The text's bytes and the attribute interleaved into cells in one step.
inline void store_cells(std::uint8_t* cells, std::uint64_t text, std::uint64_t attrs,
                        std::ptrdiff_t n) {
  const __m128i fresh = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(text)),
                                          _mm_cvtsi64_si128(static_cast<long long>(attrs)));
  __m128i old = _mm_setzero_si128();
  std::memcpy(&old, cells, sizeof old);
  const __m128i out = merge_cells(fresh, old, kKeptCells.data() + 32 - 2 * n);
  std::memcpy(cells, &out, sizeof out);
}

inline void store_sixteen_cells(std::uint8_t* cells, const std::uint8_t* text, std::uint64_t attrs,
                                int n) {
  __m128i bytes = _mm_setzero_si128();
  std::memcpy(&bytes, text, sizeof bytes);
  const __m128i attr_bytes = _mm_set1_epi64x(static_cast<long long>(attrs));
  __m128i old_low = _mm_setzero_si128();
  __m128i old_high = _mm_setzero_si128();
  std::memcpy(&old_low, cells, sizeof old_low);
  std::memcpy(&old_high, cells + 16, sizeof old_high);
  const std::uint8_t* const kept = kKeptCells.data() + 32 - 2 * n;
  const __m128i low = merge_cells(_mm_unpacklo_epi8(bytes, attr_bytes), old_low, kept);
  const __m128i high = merge_cells(_mm_unpackhi_epi8(bytes, attr_bytes), old_high, kept + 16);
  std::memcpy(cells, &low, sizeof low);
  std::memcpy(cells + 16, &high, sizeof high);
}
#else
inline void store_cells(std::uint8_t* cells, std::uint64_t text, std::uint64_t attrs,
                        std::ptrdiff_t n) {
  const auto attr = static_cast<std::uint8_t>(attrs);
  std::uint64_t old[2];
  std::memcpy(old, cells, sizeof old);
  const std::uint64_t fresh[2] = {spread_cells(static_cast<std::uint32_t>(text), attr),
                                  spread_cells(static_cast<std::uint32_t>(text >> 32), attr)};
  // Byte masks of the first n cells: 16 bits a cell.
  const int low_cells = n < 4 ? static_cast<int>(n) : 4;
  const int high_cells = static_cast<int>(n) - low_cells;
  const std::uint64_t low_mask = low_cells == 4 ? ~0ULL : (1ULL << (16 * low_cells)) - 1;
  const std::uint64_t high_mask = high_cells == 4 ? ~0ULL : (1ULL << (16 * high_cells)) - 1;
  const std::uint64_t cells_out[2] = {(fresh[0] & low_mask) | (old[0] & ~low_mask),
                                      (fresh[1] & high_mask) | (old[1] & ~high_mask)};
  std::memcpy(cells, cells_out, sizeof cells_out);
}

inline void store_sixteen_cells(std::uint8_t* cells, const std::uint8_t* text, std::uint64_t attrs,
                                int n) {
  store_cells(cells, load_word(text), attrs, n < 8 ? n : 8);
  store_cells(cells + 16, load_word(text + 8), attrs, n < 8 ? 0 : n - 8);
}
#endif

inline constexpr std::array<ByteAction, 256> kByteActions = [] {
  std::array<ByteAction, 256> table{};  // ByteAction::store
  table[kCarriageReturn] = ByteAction::carriage_return;
  table[kBackspace] = ByteAction::backspace;
  table[kLineFeed] = ByteAction::line_feed;
  table[kEsc] = ByteAction::escape;
  return table;
}();

inline void fill_blanks(std::uint8_t* cell, std::size_t count, std::uint8_t attr) {
  for (std::size_t i = 0; i < count; ++i) {
    cell[2 * i] = kBlank;
    cell[2 * i + 1] = attr;
  }
}

}  // namespace cell_sink_detail

// The cursor is always on a cell: 0 <= x_ < width_, 0 <= y_ < height_, the
// storage holds row y_, and row_ points at it.
//
// Scrolling would move the whole buffer for every line feed on the last
// row; instead the rows form a ring while the art is read: row y lies at
// storage row (top_ + y) mod height, and finish() turns the ring back into
// plain row order (copy_rows reads through it). The ring turns only when
// the cursor is on the last row, so a growing storage holds every row by
// then and top_ stays 0 while it grows.
//
// Owner is a type of the one source file that uses the sink, declared in
// its unnamed namespace: that makes every function of the instantiation,
// and of the sequence reader and commands over it, local to that file, so
// the compiler inlines them as it would a class of the file's own (the
// reader's loop, the commands and the text stores in one function). Shared
// inline functions of the same code are inlined less.
template <CellRows kRows, class Owner>
class CellSink {
  static constexpr bool kGrows = kRows == CellRows::growing;

 public:
  // The caller's buffer of width x height cells, filled with blanks.
  CellSink(std::uint8_t* cells, int width, int height) requires(!kGrows)
      : cells_(cells), width_(width), height_(height), rows_(height), row_(cells) {
    cell_sink_detail::fill_blanks(cells_, cell_count(), attr_);
  }

  // Storage of its own, rows as they are reached; width x height is the
  // screen the art is read into.
  CellSink(std::vector<std::uint8_t>& storage, int width, int height) requires(kGrows)
      : width_(width), height_(height), storage_(&storage) {
    storage_->clear();
    ensure_rows(1);
    // NOLINTNEXTLINE(cppcoreguidelines-prefer-member-initializer): ensure_rows set cells_.
    row_ = cells_;
  }

  // The colour texts this reading has met, and their rules.
  ColourMemo& colour_memo() { return colour_memo_; }

  // A run of text without ESC (the sequence reader's text()).
  void text(std::span<const std::uint8_t> bytes) {
    (void)consume_text(bytes.data(), bytes.data() + bytes.size());
  }

  // The text from p up to the first ESC, stored and carried out in one
  // pass: in art the runs between sequences are a few bytes long, where
  // finding the ESC first and storing afterwards would read them twice.
  // Gives the ESC, or end.
  //
  // Colour sequences and cursor movements forward are most of the
  // sequences of art (nine in ten), and most of them short. Where the input
  // holds a block of 64 bytes and the bytes after it that its words read,
  // the block is walked by its bit maps (consume_blocks), and every
  // sequence that ends in it is carried out on the way; the rest of the
  // input goes byte by byte and word by word (consume_rest), carrying out
  // only the short colour sequences and cursor movements forward that have
  // eight bytes readable after their ESC "[". Every other sequence ends the
  // text: the reader takes it.
  const std::uint8_t* consume_text(const std::uint8_t* p, const std::uint8_t* const end) {
    if constexpr (cell_sink_detail::kWordCells) {
      if (end - p >= kBlockReach) {
        bool for_reader = false;
        p = consume_blocks(p, end, for_reader);
        if (for_reader) return p;
      }
    }
    return consume_rest(p, end);
  }

  [[nodiscard]] int column() const { return x_; }
  [[nodiscard]] int row() const { return y_; }
  [[nodiscard]] int last_column() const { return width_ - 1; }
  [[nodiscard]] int last_row() const { return height_ - 1; }

  // The one place where a position from the art meets the buffer: clamped
  // to it, so the cursor stays on a cell whatever the art says.
  void move_to(int column, int row) {
    x_ = std::clamp(column, 0, width_ - 1);
    y_ = std::clamp(row, 0, height_ - 1);
    if constexpr (kGrows) ensure_rows(y_ + 1);
    row_ = row_at(y_);
  }

  void erase_display() {
    cell_sink_detail::fill_blanks(cells_, stored_cells(), attr_);
    if constexpr (kGrows) {
      fill_attr_ = attr_;  // for the rows not held yet
      drawn_rows_ = 0;
    }
    top_ = 0;
    move_to(0, 0);
  }
  void erase_line() {
    cell_sink_detail::fill_blanks(row_ + 2 * x_, static_cast<std::size_t>(width_ - x_), attr_);
    if constexpr (kGrows) drew_on_row();
  }

  [[nodiscard]] std::uint8_t attribute() const { return attr_; }
  void set_attribute(std::uint8_t a) { attr_ = a; }

  void save_position() {
    saved_x_ = x_;
    saved_y_ = y_;
  }
  void restore_position() { move_to(saved_x_, saved_y_); }

  // A sequence that names no command, shown to the watcher.
  void other_sequence(std::uint8_t final, std::string_view parameters) requires(kGrows) {
    if (watcher_ != nullptr && *watcher_) (*watcher_)(final, parameters);
  }
  void set_watcher(const SequenceWatcher* watcher) requires(kGrows) { watcher_ = watcher; }

  // Puts the rows back in order: row 0 at the start of the storage.
  void finish() {
    rotate_rows();
    top_ = 0;
    row_ = row_at(y_);
  }

  // Rows 0 to count - 1 in order into out (2 * width * count bytes), the
  // ring read through and the rows not held yet as blanks; the sink is not
  // changed.
  void copy_rows(int count, std::span<std::uint8_t> out) const requires(kGrows) {
    for (int r = 0; r < count; ++r) {
      std::uint8_t* to = out.data() + row_bytes() * static_cast<std::size_t>(r);
      if (r < rows_)
        std::memcpy(to, row_at(r), row_bytes());
      else
        cell_sink_detail::fill_blanks(to, static_cast<std::size_t>(width_), fill_attr_);
    }
  }

  // The rows down to the last one the art stored a character on or erased
  // a line of, since the last erase display: 0 when none.
  [[nodiscard]] int drawn_rows() const requires(kGrows) { return drawn_rows_; }
  // How many times the screen scrolled up one row (its top row lost).
  [[nodiscard]] std::uint64_t scrolled_rows() const requires(kGrows) { return scrolled_rows_; }

 private:
  // The text from p up to the first ESC when fewer bytes are left than a
  // block needs: eight bytes at a time and byte by byte. The members the
  // loop uses are copied into locals: every store into the cells may alias
  // them as far as the compiler knows, which would reload them after each
  // byte.
  const std::uint8_t* consume_rest(const std::uint8_t* p, const std::uint8_t* const end) {
    using namespace cell_sink_detail;
    const int width = width_;
    int x = x_;
    std::uint8_t* row = row_;
    std::uint8_t attr = attr_;
    // A cell is stored as one 16-bit word, character and attribute in memory
    // order, built from a word that already holds the attribute.
    std::uint16_t attr_word = cell_word(0, attr);
    while (p != end) {
      [[maybe_unused]] const std::uint8_t* const run = p;
      // Eight bytes at a time while eight fit on the row: those before the
      // first control byte (below 32) are stored in one step, the cells
      // after them kept. A run of text in art is a few bytes long, so this
      // saves the branch of a byte loop that ends at an unknown place.
      bool at_control = false;
      if constexpr (kWordCells) {
        while (width - x >= 8 && end - p >= 8) {
          const std::uint64_t text = load_word(p);
          const std::uint64_t controls = bytes_below(text, 0x20);
          const int n = controls == 0 ? 8 : first_match(controls);
          store_cells(row + 2 * x, text, kOnes * attr, n);
          p += n;
          x += n;
          if (n != 8) {
            at_control = true;
            break;
          }
        }
      }
      // Plain bytes go straight into the cursor's row, as many as fit on
      // it: the rest of the row or of the input, and the control bytes that
      // are stored as glyphs.
      if (!at_control || kByteActions[*p] == ByteAction::store) {
        std::uint8_t* const cells = row + 2 * x;
        const std::size_t limit =
            std::min(static_cast<std::size_t>(width - x), static_cast<std::size_t>(end - p));
        std::size_t n = 0;
        for (; n < limit && kByteActions[p[n]] == ByteAction::store; ++n) {
          const auto cell = static_cast<std::uint16_t>(attr_word | cell_word(p[n], 0));
          std::memcpy(cells + 2 * n, &cell, sizeof cell);
        }
        p += n;
        x += static_cast<int>(n);
      }
      if constexpr (kGrows) {
        if (p != run) drew_on_row();
      }
      if (x == width) {  // wrote the last column
        x = 0;
        line_feed();
        row = row_;
        continue;
      }
      if (p == end) break;
      const ByteAction action = kByteActions[*p];
      if (action == ByteAction::escape) {
        if (end - p < 2 + 8 || p[1] != '[') break;
        const std::uint64_t word = load_word(p + 2);
        const std::uint64_t letters = letter_bytes(word);
        if (letters == 0) break;
        const int length = first_match(letters);  // of the parameter text
        const Command command = command_for(p[2 + length]);
        const std::string_view parameters(reinterpret_cast<const char*>(p + 2),
                                          static_cast<std::size_t>(length));
        if (command == Command::colours) {
          attr = colour_memo_.apply(attr, parameters, word);
          attr_word = cell_word(0, attr);
        } else if (command == Command::cursor_forward) {
          x = std::clamp(step_forward(x, movement_count(parameters), width - 1), 0, width - 1);
        } else {
          break;
        }
        p += 2 + length + 1;
        continue;
      }
      ++p;
      if (action == ByteAction::carriage_return) {
        x = 0;
      } else if (action == ByteAction::backspace) {
        if (x > 0) --x;
      } else {
        line_feed();
        row = row_;
      }
    }
    x_ = x;
    attr_ = attr;
    return p;
  }

  // The input bytes consume_blocks needs from a block's start: the block,
  // and the words that a run or a colour text starting in it loads.
  static constexpr std::ptrdiff_t kBlockReach = kBlockBytes + 8;

  // The blocks of 64 bytes from p while the input holds kBlockReach bytes
  // from the block's start. A block's maps give each run of text (up to the
  // next control byte) and each sequence (from ESC "[" to the next letter)
  // as a count of zero bits. A block ends where a run or a sequence would
  // pass its last byte: the next block starts there. Gives where the blocks
  // stopped; for_reader is set when that is the ESC of a sequence that
  // starts a block and does not end in it (one of 61 parameter bytes or
  // more), which the reader takes.
  [[gnu::noinline]] const std::uint8_t* consume_blocks(const std::uint8_t* p,
                                                       const std::uint8_t* const end,
                                                       bool& for_reader) {
    using namespace cell_sink_detail;
    using Index = std::ptrdiff_t;  // as wide as a pointer: no widening at each use
    constexpr Index kLast = kBlockBytes - 1;
    // An ESC "[" in memory order, read as one 16-bit word.
    constexpr std::uint16_t kCsi = cell_word(kEsc, '[');
    const Index width = width_;
    // A run of up to eight bytes is stored in one step where it ends before
    // the row's last cell: no wrap to look for after it.
    const Index last_quick_column = width - 9;
    Index x = x_;
    std::uint8_t* row = row_;
    // The attribute in every byte: cells are interleaved from it.
    std::uint64_t attrs = kOnes * attr_;
    while (end - p >= kBlockReach) {
      const BlockMarks marks = mark_block(p);
      // The last byte always stops a run, so a count never passes it, and
      // no sequence may end on it: it is looked at again in the next block.
      const std::uint64_t stops = marks.controls | (1ULL << kLast);
      const std::uint64_t finals = (marks.letters & ~(1ULL << kLast)) >> 2;  // bit i: byte i + 2
      Index i = 0;
      for (;;) {
        const Index n = std::countr_zero(stops >> i);  // the run's length
        if (n <= 8 && x <= last_quick_column) {
          store_cells(row + 2 * x, load_word(p + i), attrs, n);
          if constexpr (kGrows) {
            if (n != 0) drew_on_row();
          }
          x += n;
        } else {
          int column = static_cast<int>(x);
          put_text(p + i, static_cast<int>(n), attrs, column, row);
          x = column;
        }
        i += n;
        if (i == kLast) break;
        // Byte i is a control byte, and not the last one.
        const std::uint8_t* const c = p + i;
        std::uint16_t two = 0;
        std::memcpy(&two, c, sizeof two);
        if (two == kCsi) {
          const std::uint64_t after = finals >> i;
          if (after == 0) {  // the sequence ends past the block
            for_reader = i == 0;
            break;
          }
          const Index length = std::countr_zero(after);  // of the parameter text
          const std::uint8_t* const text = c + 2;
          const std::uint8_t final = text[length];
          const std::string_view parameters(reinterpret_cast<const char*>(text),
                                            static_cast<std::size_t>(length));
          i += 2 + length + 1;
          if (final == 'm' && length <= 7) {  // colours, the commonest
            const ColourMemo::SpreadRule& rule =
                colour_memo_.short_rule(parameters, load_word(text));
            attrs = (attrs & rule.keep) | rule.set;
            continue;
          }
          // The next commonest of art tested one by one (a jump table would
          // mispredict nearly every time), the rest through carry_out.
          if (final == 'C') {
            x = std::clamp<Index>(
                step_forward(static_cast<int>(x), movement_count(parameters), width - 1), 0,
                width - 1);
          } else if (final == 's') {
            saved_x_ = static_cast<int>(x);
            saved_y_ = y_;
          } else if (final == 'u') {
            x = saved_x_;
            y_ = saved_y_;
            row = row_ = row_at(y_);
          } else {
            x_ = static_cast<int>(x);
            attr_ = static_cast<std::uint8_t>(attrs);
            carry_out(*this, final, parameters, colour_memo_);
            x = x_;
            row = row_;
            attrs = kOnes * attr_;
          }
          continue;
        }
        const std::uint8_t byte = *c;
        if (byte == kCarriageReturn) {
          x = 0;
          ++i;
        } else if (byte == kLineFeed) {
          line_feed();
          row = row_;
          ++i;
        } else if (byte == kEsc) {
          if (i + 1 == kLast) break;
          i += 2;  // ESC and the byte after it vanish
        } else if (byte == kBackspace) {
          if (x > 0) --x;
          ++i;
        } else {  // stored as a glyph
          int column = static_cast<int>(x);
          put_text(c, 1, attrs, column, row);
          x = column;
          ++i;
        }
      }
      p += i;
      if (for_reader) break;
    }
    x_ = static_cast<int>(x);
    attr_ = static_cast<std::uint8_t>(attrs);
    return p;
  }

  // n bytes of text (no byte of them acted on) stored from the cursor on,
  // wrapping at the row's end; eight bytes are readable from each of them
  // that starts a word of cells.
  void put_text(const std::uint8_t* text, int n, std::uint64_t attrs, int& x, std::uint8_t*& row) {
    using namespace cell_sink_detail;
    const int width = width_;
    while (n > 0) {
      const int m = std::min(n, width - x);  // the cells on this row
      std::uint8_t* const cells = row + 2 * x;
      int k = 0;
      for (; m - k >= 16; k += 16) store_sixteen_cells(cells + 2 * k, text + k, attrs, 16);
      if (m - k >= 8) {
        store_cells(cells + 2 * k, load_word(text + k), attrs, 8);
        k += 8;
      }
      if (k < m) {
        if (width - x - k >= 8) {
          store_cells(cells + 2 * k, load_word(text + k), attrs, m - k);
        } else {
          for (; k < m; ++k) {
            const auto cell = cell_word(text[k], static_cast<std::uint8_t>(attrs));
            std::memcpy(cells + 2 * k, &cell, sizeof cell);
          }
        }
      }
      if constexpr (kGrows) drew_on_row();
      x += m;
      text += m;
      n -= m;
      if (x == width) {
        x = 0;
        line_feed();
        row = row_;
      }
    }
  }

  [[nodiscard]] std::size_t cell_count() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  }
  [[nodiscard]] std::size_t stored_cells() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows_);
  }
  [[nodiscard]] std::size_t row_bytes() const { return 2 * static_cast<std::size_t>(width_); }
  [[nodiscard]] std::uint8_t* row_at(int y) const {
    int storage_row = top_ + y;  // top_ and y are below height_
    if (storage_row >= height_) storage_row -= height_;
    return cells_ + row_bytes() * static_cast<std::size_t>(storage_row);
  }

  // Makes the storage hold at least rows rows (at most height_), doubling
  // as it grows; the new rows are blanks in the attribute of the last
  // erase display. Only while top_ is 0 (see above).
  void ensure_rows(int rows) requires(kGrows) {
    if (rows <= rows_) return;
    const int grown = std::min(height_, std::max(rows, 2 * rows_));
    storage_->resize(row_bytes() * static_cast<std::size_t>(grown));
    cells_ = storage_->data();
    cell_sink_detail::fill_blanks(
        cells_ + row_bytes() * static_cast<std::size_t>(rows_),
        static_cast<std::size_t>(width_) * static_cast<std::size_t>(grown - rows_), fill_attr_);
    rows_ = grown;
  }

  // Storage row top_ to row 0, a whole row a move: each row goes straight
  // to its place, one cycle of places after the other, with one row held
  // aside per cycle (a rotation byte by byte would take a swap a byte).
  void rotate_rows() {
    const std::size_t bytes = row_bytes();
    const int count = rows_;
    const int shift = top_;
    if (shift == 0) return;
    std::array<std::uint8_t, 2 * 256> held{};
    if (bytes > held.size()) {
      std::rotate(cells_, cells_ + bytes * static_cast<std::size_t>(shift),
                  cells_ + bytes * static_cast<std::size_t>(count));
      return;
    }
    auto at = [&](int r) { return cells_ + bytes * static_cast<std::size_t>(r); };
    const int cycles = std::gcd(count, shift);
    for (int start = 0; start < cycles; ++start) {
      std::memcpy(held.data(), at(start), bytes);
      int to = start;
      for (;;) {
        int from = to + shift;
        if (from >= count) from -= count;
        if (from == start) break;
        std::memcpy(at(to), at(from), bytes);
        to = from;
      }
      std::memcpy(at(to), held.data(), bytes);
    }
  }

  void drew_on_row() requires(kGrows) { drawn_rows_ = std::max(drawn_rows_, y_ + 1); }

  // The next row; below the last one the buffer scrolls up: rows 1..h-1
  // move to 0..h-2 and the last row keeps its cells. In the ring that is one
  // step of top_, after which the old top row comes back as the last row and
  // takes a copy of the old last row.
  void line_feed() {
    if (y_ + 1 < height_) {
      ++y_;
      if constexpr (kGrows) ensure_rows(y_ + 1);
      row_ = row_at(y_);
      return;
    }
    if constexpr (kGrows) {
      ++scrolled_rows_;
      drawn_rows_ = height_;  // every row holds what was below it
    }
    if (height_ == 1) return;  // the one row stays as it is
    const std::uint8_t* old_last = row_;
    top_ = top_ + 1 == height_ ? 0 : top_ + 1;
    row_ = row_at(y_);
    std::memcpy(row_, old_last, row_bytes());
  }

  std::uint8_t* cells_ = nullptr;
  int width_;
  int height_;
  int rows_ = 0;  // rows the storage holds: height_ for the caller's buffer
  int top_ = 0;   // storage row of row 0
  int x_ = 0;
  int y_ = 0;
  std::uint8_t* row_ = nullptr;
  std::uint8_t attr_ = cell_sink_detail::kStartAttribute;
  int saved_x_ = 0;
  int saved_y_ = 0;
  ColourMemo colour_memo_;
  // The growing kind only.
  std::vector<std::uint8_t>* storage_ = nullptr;
  std::uint8_t fill_attr_ = cell_sink_detail::kStartAttribute;
  int drawn_rows_ = 0;
  std::uint64_t scrolled_rows_ = 0;
  const SequenceWatcher* watcher_ = nullptr;
};

}  // namespace vorlix::ansi
