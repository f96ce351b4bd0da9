#include "profile/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorlix::profile {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = 26;  // Ctrl-Z

}  // namespace

LineReader::LineReader(int fd, std::size_t block_size)
    : fd_(fd),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(block_size, 1))),
      capacity_(std::max<std::size_t>(block_size, 1)) {}

LineReader::LineReader(std::string_view text, std::size_t block_size)
    : memory_(text),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(block_size, 1))),
      capacity_(std::max<std::size_t>(block_size, 1)) {}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    if (scan_ < end_) {
      char* const base = buffer_.get();
      const void* lf = std::memchr(base + scan_, kLineFeed, end_ - scan_);
      if (lf != nullptr) {
        const auto stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
        take(stop, stop + 1, true, line);
        return true;
      }
      scan_ = end_;
    }
    if (at_end_) {
      // Carriage returns are dropped before lines are told apart: a rest of
      // nothing but carriage returns is no last line.
      const char* const base = buffer_.get();
      if (std::all_of(base + pos_, base + end_, [](char c) { return c == kCarriageReturn; })) {
        pos_ = scan_ = end_;
        return false;
      }
      take(end_, end_, false, line);
      return true;
    }
    if (!refill()) return false;
  }
}

void LineReader::take(std::size_t stop, std::size_t resume, bool line_feed,
                      std::string_view& line) {
  char* const text = buffer_.get() + pos_;
  std::size_t length = stop - pos_;
  // Carriage returns are rare inside a line; at its end (CR LF) there is one
  // to drop. Only a line that holds one is rewritten, in place.
  if (auto* cr = static_cast<char*>(std::memchr(text, kCarriageReturn, length)); cr != nullptr) {
    char* out = cr;
    for (const char* in = cr + 1; in != text + length; ++in) {
      if (*in != kCarriageReturn) *out++ = *in;
    }
    length = static_cast<std::size_t>(out - text);
  }
  line = std::string_view(text, length);
  pos_ = scan_ = resume;
  ++line_number_;
  had_line_feed_ = line_feed;
}

bool LineReader::refill() {
  char* base = buffer_.get();
  if (pos_ > 0) {
    std::memmove(base, base + pos_, end_ - pos_);
    end_ -= pos_;
    scan_ -= pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) {
    // One line fills the whole buffer: it is kept whole, so the buffer grows.
    const std::size_t grown = capacity_ * 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), base, end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
    base = buffer_.get();
  }

  const std::size_t room = capacity_ - end_;
  std::size_t got;
  if (fd_ >= 0) {
    ssize_t n;
    do {
      n = ::read(fd_, base + end_, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failed_ = true;
      error_ = errno;
      at_end_ = true;
      pos_ = scan_ = end_ = 0;  // the unfinished line is not given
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
