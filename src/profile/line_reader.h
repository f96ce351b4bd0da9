// Line-by-line reading of profile text, from a file or from memory, under the
// text rules that every operation of this library follows:
//  - a line feed (10) ends a line and is not part of its text; a last line
//    without one is a line like any other, taken whole;
//  - carriage returns (13) are dropped wherever they stand, so CR LF and LF
//    end a line alike;
//  - the first end-of-text byte (26, Ctrl-Z) ends the text: it and every
//    byte after it are never seen;
//  - a line has no length limit and may hold zero bytes: it always arrives
//    whole, as one line, never split.
//
// Files are read in large blocks (read(2), then memchr for the line feeds);
// a line is a view into the reader's own buffer, so the common case copies
// nothing and allocates nothing per line. Memory in use is one block, or the
// longest line when that is longer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorlix::profile {

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Reads from fd, which stays open and owned by the caller. block_size is
  // the size of one read (tests make it small to cross block boundaries).
  explicit LineReader(int fd, std::size_t block_size = kBlockSize);
  // Reads from text in memory, which must outlive the reader. It passes
  // through the same buffer and the same code as a file does.
  explicit LineReader(std::string_view text, std::size_t block_size = kBlockSize);
  // A temporary string would be gone before the first line is read.
  explicit LineReader(std::string&& text, std::size_t block_size = kBlockSize) = delete;

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() = default;

  // Gives the next line's text in `line` (valid until the next call) and
  // true; false at the end of the text and after a read error (failed()
  // tells the two apart), with `line` untouched.
  bool next(std::string_view& line);

  // The 1-based number of the line that next() gave last (0 before the
  // first), counted in the file as an editor counts it.
  [[nodiscard]] std::size_t line_number() const { return line_number_; }
  // Whether the line that next() gave last was ended by a line feed; false
  // only for a last line that runs to the end of the text.
  [[nodiscard]] bool had_line_feed() const { return had_line_feed_; }
  // True when a read error ended the text early; error() is its errno.
  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] int error() const { return error_; }

 private:
  // Moves the unfinished line to the front, grows the buffer when that line
  // fills it, and reads more. False after a read error.
  bool refill();
  // Makes [pos_, stop) the current line, resumes at resume, drops its CRs.
  void take(std::size_t stop, std::size_t resume, bool line_feed, std::string_view& line);

  int fd_ = -1;              // the file, or -1 when reading from memory_
  std::string_view memory_;  // the rest of the text in memory not yet taken in
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;   // start of the first line not yet given
  std::size_t scan_ = 0;  // bytes from pos_ up to here hold no line feed
  std::size_t end_ = 0;   // end of the bytes in the buffer
  bool at_end_ = false;   // no more bytes will come (end of file or Ctrl-Z)
  bool failed_ = false;
  int error_ = 0;
  std::size_t line_number_ = 0;
  bool had_line_feed_ = false;
};

}  // namespace vorlix::profile
