// Line-by-line reading of profile text, from a file or from memory, under the
// text rules that every operation of this library follows:
//  - a line feed (10) ends a line and is not part of its text; a last line
//    without one is a line like any other, taken whole;
//  - carriage returns (13) are dropped wherever they stand, so CR LF and LF
//    end a line alike;
//  - the first end-of-text byte (26, Ctrl-Z) ends the text: it and every
//    byte after it are never seen;
//  - a line has no length limit and may hold zero bytes: it always counts as
//    one line, never split.
//
// Blocks
// ------
//
// Files are read in large blocks (read(2), then one pass over the bytes for
// line feeds and carriage returns together); a line is a view into the
// reader's buffer, so the common case copies nothing and allocates nothing
// per line. A caller may lend the block (storage on its stack, say): then a
// file is read without any allocation at all.
//
// Long lines
// ----------
//
// Two ways, chosen when the reader is made:
//  - LongLines::kWhole: next() gives every line whole; a line longer than
//    the block makes the reader take a larger one, so memory in use is one
//    block or the longest line.
//  - LongLines::kInPieces: memory in use is the block and nothing more,
//    whatever the lines are. next() gives a line's first capacity() bytes
//    (all of it when it is shorter than that; line_complete() tells), and
//    next_piece() the bytes after them, a block at a time, for a caller
//    that carries the line over whole. The lookups and updates of this
//    library read so: a line too long to match a name is passed over
//    without ever being held.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "system/native.h"

namespace vorlix::profile {

enum class LongLines {
  kWhole,     // every line whole: the buffer grows for a long one
  kInPieces,  // the buffer never grows: long lines come in pieces
};

// Whether line_number() is kept. Counting is the one cost of passing over
// lines that a lookup does not look at (every line feed of them counted),
// so a reader whose caller never asks for a line number leaves it out.
enum class LineNumbers {
  kCounted,
  kUncounted,  // line_number() stays 0
};

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Reads from fd, which stays open and owned by the caller. block_size is
  // the size of one read (tests make it small to cross block boundaries).
  explicit LineReader(os::Handle fd, std::size_t block_size = kBlockSize,
                      LongLines long_lines = LongLines::kWhole,
                      LineNumbers numbers = LineNumbers::kCounted);
  // Reads from fd through storage, which must outlive the reader; with
  // kWhole only a line longer than storage makes the reader take a larger
  // block of its own.
  LineReader(os::Handle fd, std::span<char> storage, LongLines long_lines = LongLines::kWhole,
             LineNumbers numbers = LineNumbers::kCounted);
  // Reads from text in memory, which must outlive the reader. It passes
  // through the same buffer and the same code as a file does.
  explicit LineReader(std::string_view text, std::size_t block_size = kBlockSize,
                      LongLines long_lines = LongLines::kWhole,
                      LineNumbers numbers = LineNumbers::kCounted);
  // A temporary string would be gone before the first line is read.
  explicit LineReader(std::string&& text, std::size_t block_size = kBlockSize,
                      LongLines long_lines = LongLines::kWhole,
                      LineNumbers numbers = LineNumbers::kCounted) = delete;

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() = default;

  // Gives the next line's text in `line` (valid until the next call) and
  // true; false at the end of the text and after a read error (failed()
  // tells the two apart), with `line` untouched. With kInPieces `line` is
  // the line's first capacity() bytes at most; whatever next_piece() has
  // not given of the line before is passed over.
  bool next(std::string_view& line);

  // Whether the text next() gave last is its whole line; always so with
  // kWhole. Otherwise next_piece() gives the rest.
  [[nodiscard]] bool line_complete() const { return !mid_line_; }

  // Gives the next bytes of the line that next() gave last, after those
  // given before: capacity() bytes, or fewer for its last piece (which may
  // be empty). False when the line has no bytes left, and after a read
  // error (failed()).
  bool next_piece(std::string_view& piece);

  // The most bytes a line or a piece of one can hold with kInPieces: the
  // block's size.
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  // LongLines::kWhole.
  [[nodiscard]] bool whole_lines() const { return grows_; }

  // Passes over the lines before the next one whose text begins with
  // `first` (carriage returns dropped, as ever; first is neither CR nor LF),
  // so that next() gives that line (the rest of a line in pieces is passed
  // over first). The lines passed over are counted in line_number() as if
  // next() had given them, and none is held, however long. False when the
  // text ends (or a read error ends it) without such a line. A scan that
  // looks only at lines of one kind skips the others without taking them
  // one by one.
  bool skip_to_line_starting_with(char first);

  // The 1-based number of the line that next() gave last (0 before the
  // first), counted in the file as an editor counts it; always 0 with
  // LineNumbers::kUncounted.
  [[nodiscard]] std::size_t line_number() const { return line_number_; }
  // Whether the line that next() gave last was ended by a line feed; false
  // only for a last line that runs to the end of the text. For a line in
  // pieces this is known once line_complete().
  [[nodiscard]] bool had_line_feed() const { return had_line_feed_; }
  // True when a read error ended the text early; error() is its errno.
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] int error() const { return error_; }

 private:
  // Moves the unfinished line to the front, grows the buffer when that line
  // fills it (kWhole; with kInPieces the caller has made room), and reads
  // more. False after a read error.
  bool refill();
  // With kInPieces, when the unfinished line fills the whole buffer: drops
  // its carriage returns to make room. False when there are none: the
  // buffer holds capacity() bytes of the line's text.
  bool make_room();
  // Makes [pos_, stop) the current line (or piece of one), resumes at
  // resume, drops its CRs. ends: the line ends there.
  void take(std::size_t stop, std::size_t resume, bool ends, bool line_feed,
            std::string_view& text);
  // Passes over what is left of a line in pieces. False after a read error.
  bool skip_rest_of_line();
  // Finds the end of the line at pos_ (or the piece of it that fills the
  // buffer) and takes it into `text`. False at the end of the text, and
  // after a read error.
  bool take_line(std::string_view& text);

  os::Handle fd_ = os::kNoHandle;  // the file, or none when reading from memory_
  std::string_view memory_;        // the rest of the text in memory not yet taken in
  std::unique_ptr<char[]> owned_;  // the block, unless it is lent
  char* data_;                     // the block in use
  std::size_t capacity_;
  bool grows_;                // LongLines::kWhole
  bool counts_;               // LineNumbers::kCounted
  std::size_t pos_ = 0;       // start of the first line not yet given
  std::size_t scan_ = 0;      // bytes from pos_ up to here hold no line feed
  bool line_has_cr_ = false;  // and they hold a carriage return
  std::size_t end_ = 0;       // end of the bytes in the buffer
  bool at_end_ = false;       // no more bytes will come (end of file or Ctrl-Z)
  bool failed_ = false;
  int error_ = 0;
  std::size_t line_number_ = 0;
  bool had_line_feed_ = false;
  bool mid_line_ = false;  // bytes of the current line are still to come
};

// The block for a reader in pieces: N bytes where it stands (on the
// caller's stack), or a block of `need` bytes of its own when that is more.
template <std::size_t N>
class ReadBlock {
 public:
  explicit ReadBlock(std::size_t need) {
    if (need > N) {
      larger_ = std::make_unique_for_overwrite<char[]>(need);
      storage_ = std::span<char>(larger_.get(), need);
    }
  }
  ReadBlock(const ReadBlock&) = delete;
  ReadBlock& operator=(const ReadBlock&) = delete;
  ~ReadBlock() = default;

  [[nodiscard]] std::span<char> storage() const { return storage_; }

 private:
  std::array<char, N> here_;
  std::unique_ptr<char[]> larger_;
  std::span<char> storage_{here_};
};

}  // namespace vorlix::profile
