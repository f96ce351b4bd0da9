#include "profile/line_reader.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/swar.h"
#include "common/system_io.h"

namespace vorlix::profile {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = 26;  // Ctrl-Z

// The first line feed or carriage return in [p, end), or end: one pass
// finds both line ends, so the common line, ended by LF or by CR LF, is
// looked at once.
const char* find_line_break(const char* p, const char* end) {
  return find_first(
      p, end,
      [](std::uint64_t w) {
        return bytes_equal(w, static_cast<std::uint8_t>(kLineFeed)) |
               bytes_equal(w, static_cast<std::uint8_t>(kCarriageReturn));
      },
      [](char c) { return c == kLineFeed || c == kCarriageReturn; });
}

// How many bytes of [p, end) are line feeds.
std::size_t count_line_feeds(const char* p, const char* end) {
  return count_equal(p, end, static_cast<std::uint8_t>(kLineFeed));
}

}  // namespace

LineReader::LineReader(os::Handle fd, std::size_t block_size, LongLines long_lines,
                       LineNumbers numbers)
    : fd_(fd),
      owned_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(block_size, 1))),
      data_(owned_.get()),
      capacity_(std::max<std::size_t>(block_size, 1)),
      grows_(long_lines == LongLines::kWhole),
      counts_(numbers == LineNumbers::kCounted) {}

LineReader::LineReader(os::Handle fd, std::span<char> storage, LongLines long_lines,
                       LineNumbers numbers)
    : fd_(fd),
      owned_(storage.empty() ? std::make_unique_for_overwrite<char[]>(1) : nullptr),
      data_(storage.empty() ? owned_.get() : storage.data()),
      capacity_(std::max<std::size_t>(storage.size(), 1)),
      grows_(long_lines == LongLines::kWhole),
      counts_(numbers == LineNumbers::kCounted) {}

LineReader::LineReader(std::string_view text, std::size_t block_size, LongLines long_lines,
                       LineNumbers numbers)
    : memory_(text),
      owned_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(block_size, 1))),
      data_(owned_.get()),
      capacity_(std::max<std::size_t>(block_size, 1)),
      grows_(long_lines == LongLines::kWhole),
      counts_(numbers == LineNumbers::kCounted) {}

bool LineReader::next(std::string_view& line) {
  return skip_rest_of_line() && take_line(line);
}

bool LineReader::next_piece(std::string_view& piece) {
  return mid_line_ && take_line(piece);
}

bool LineReader::take_line(std::string_view& text) {
  for (;;) {
    char* const base = data_;
    while (scan_ < end_) {
      const char* const hit = find_line_break(base + scan_, base + end_);
      if (hit == base + end_) {
        scan_ = end_;
        break;
      }
      const auto at = static_cast<std::size_t>(hit - base);
      if (*hit == kLineFeed) {
        take(at, at + 1, true, true, text);
        return true;
      }
      // A carriage return: right before a line feed it ends the line with it
      // (CR LF); anywhere else it is dropped when the line is taken.
      if (at + 1 < end_ && base[at + 1] == kLineFeed) {
        take(at, at + 2, true, true, text);
        return true;
      }
      line_has_cr_ = true;
      scan_ = at + 1;
    }
    if (at_end_) {
      // Carriage returns are dropped before lines are told apart: a rest of
      // nothing but carriage returns is no last line (but it may end a line
      // whose pieces came before it).
      if (!mid_line_ &&
          std::all_of(base + pos_, base + end_, [](char c) { return c == kCarriageReturn; })) {
        pos_ = scan_ = end_;
        line_has_cr_ = false;
        return false;
      }
      take(end_, end_, true, false, text);
      return true;
    }
    // A line that fills the whole buffer is given in pieces, or the buffer
    // grows (refill) to hold it whole.
    if (!grows_ && pos_ == 0 && end_ == capacity_ && !make_room()) {
      take(end_, end_, false, false, text);
      return true;
    }
    if (!refill()) return false;
  }
}

bool LineReader::make_room() {
  if (!line_has_cr_) return false;
  line_has_cr_ = false;
  char* out = static_cast<char*>(std::memchr(data_, kCarriageReturn, end_));
  if (out == nullptr) return false;
  for (const char* in = out + 1; in != data_ + end_; ++in) {
    if (*in != kCarriageReturn) *out++ = *in;
  }
  end_ = scan_ = static_cast<std::size_t>(out - data_);
  return true;
}

bool LineReader::skip_rest_of_line() {
  while (mid_line_) {
    const void* lf = std::memchr(data_ + scan_, kLineFeed, end_ - scan_);
    line_has_cr_ = false;
    if (lf != nullptr) {
      pos_ = scan_ = static_cast<std::size_t>(static_cast<const char*>(lf) - data_) + 1;
      mid_line_ = false;
      had_line_feed_ = true;
      return true;
    }
    pos_ = scan_ = end_;
    if (at_end_) {
      mid_line_ = false;
      had_line_feed_ = false;
      return true;
    }
    if (!refill()) {
      mid_line_ = false;
      return false;
    }
  }
  return true;
}

bool LineReader::skip_to_line_starting_with(char first) {
  if (!skip_rest_of_line()) return false;
  for (;;) {
    const char* const base = data_;
    // Every occurrence of first is a candidate; it begins a line when only
    // carriage returns stand between it and the line feed before it (or
    // the start of the line the reader is at).
    for (std::size_t from = pos_; from < end_;) {
      const void* hit = std::memchr(base + from, first, end_ - from);
      if (hit == nullptr) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      std::size_t start = at;
      while (start > pos_ && base[start - 1] == kCarriageReturn) --start;
      if (start == pos_ || base[start - 1] == kLineFeed) {
        if (counts_) line_number_ += count_line_feeds(base + pos_, base + start);
        pos_ = scan_ = start;
        line_has_cr_ = false;
        return true;
      }
      from = at + 1;
    }
    // No such line starts in the buffer: pass over its whole lines.
    if (const char* lf =
            find_last_equal(base + pos_, base + end_, static_cast<std::uint8_t>(kLineFeed));
        lf != nullptr) {
      const auto after = static_cast<std::size_t>(lf - base) + 1;
      if (counts_) line_number_ += count_line_feeds(base + pos_, base + after);
      pos_ = scan_ = after;
    }
    // What is left begins a line that does not begin with first (it is
    // passed over to its end without being kept, however long it is), or
    // it is carriage returns alone, which may yet be followed by first and
    // are dropped either way.
    const bool begun =
        !std::all_of(base + pos_, base + end_, [](char c) { return c == kCarriageReturn; });
    pos_ = scan_ = end_;
    line_has_cr_ = false;
    if (begun) {
      if (counts_) ++line_number_;
      mid_line_ = true;
      if (!skip_rest_of_line()) return false;
      continue;
    }
    if (at_end_) return false;
    if (!refill()) return false;
  }
}

void LineReader::take(std::size_t stop, std::size_t resume, bool ends, bool line_feed,
                      std::string_view& text) {
  char* const start = data_ + pos_;
  std::size_t length = stop - pos_;
  // Carriage returns inside a line are rare (the one of a CR LF is left out
  // of stop already); only a line that holds one is rewritten, in place.
  if (line_has_cr_) {
    char* out = static_cast<char*>(std::memchr(start, kCarriageReturn, length));
    if (out != nullptr) {
      for (const char* in = out + 1; in != start + length; ++in) {
        if (*in != kCarriageReturn) *out++ = *in;
      }
      length = static_cast<std::size_t>(out - start);
    }
    line_has_cr_ = false;
  }
  text = std::string_view(start, length);
  pos_ = scan_ = resume;
  if (!mid_line_ && counts_) ++line_number_;
  mid_line_ = !ends;
  if (ends) had_line_feed_ = line_feed;
}

bool LineReader::refill() {
  char* base = data_;
  if (pos_ > 0) {
    std::memmove(base, base + pos_, end_ - pos_);
    end_ -= pos_;
    scan_ -= pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) {
    // One line fills the whole buffer: it is kept whole, so the buffer grows
    // (with kInPieces take_line() has given the buffer as a piece instead).
    assert(grows_);
    const std::size_t grown = capacity_ * 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), base, end_);
    owned_ = std::move(bigger);
    data_ = owned_.get();
    capacity_ = grown;
    base = data_;
  }

  const std::size_t room = capacity_ - end_;
  std::size_t got = 0;
  if (os::is_valid(fd_)) {
    const std::ptrdiff_t n = read_some(fd_, {base + end_, room});
    if (n < 0) {
      failed_ = true;
      error_ = errno;
      at_end_ = true;
      pos_ = scan_ = end_ = 0;  // the unfinished line is not given
      line_has_cr_ = false;
      return false;
    }
    got = static_cast<std::size_t>(n);
  } else {
    got = std::min(room, memory_.size());
    std::memcpy(base + end_, memory_.data(), got);
    memory_.remove_prefix(got);
  }

  if (got == 0) {
    at_end_ = true;
    return true;
  }
  if (const void* eot = std::memchr(base + end_, kEndOfText, got); eot != nullptr) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(eot) - base);
    at_end_ = true;
  } else {
    end_ += got;
  }
  return true;
}

}  // namespace vorlix::profile
