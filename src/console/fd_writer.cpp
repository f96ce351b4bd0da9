#include "console/fd_writer.h"

#include <algorithm>

namespace vorlix::console {

namespace {

using Clock = std::chrono::steady_clock;

// The end of the unit that starts at i: an ECMA-48 control sequence (CSI:
// ESC [, parameters and intermediates, one final byte), another escape
// sequence (ESC and one byte), a UTF-8 glyph (its lead byte tells the
// length), or a single byte.
std::size_t unit_end(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  std::size_t end = i + 1;
  if (lead == 0x1B) {
    end = i + 2;
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      ++end;  // the final byte
    }
  } else if (lead >= 0xF0) {
    end = i + 4;
  } else if (lead >= 0xE0) {
    end = i + 3;
  } else if (lead >= 0xC0) {
    end = i + 2;
  }
  return std::min(end, bytes.size());
}

}  // namespace

FdWriter::FdWriter(os::Handle fd, Flow flow, std::size_t backlog)
    : fd_(fd), flow_(flow), backlog_(std::max(backlog, kFlushAt)), channel_(fd) {
  buffer_.reserve(kFlushAt * 2);
}

void FdWriter::flush() {
  if (flow_ == Flow::wait) {
    if (buffer_.empty()) return;
    // The local screen is best effort: a descriptor that fails is written
    // no more, and failed() tells it.
    if (!channel_.write_all(buffer_)) broken_ = true;
    buffer_.clear();
    return;
  }
  for (;;) {
    hand_over();
    if (buffer_.empty() || !ending_) break;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up_at_ - Clock::now()).count();
    if (left <= 0) break;
    channel_.wait_for_room(std::chrono::milliseconds(left));
  }
  if (buffer_.size() > backlog_) {
    buffer_.resize(cut_);  // only what completes the unit the terminal has begun
    dropped_ = true;
  }
}

bool FdWriter::wants_picture() const {
  if (!dropped_ || !buffer_.empty() || broken_) return false;
  // Not before the terminal takes output again: a picture drawn now would
  // only be dropped in turn.
  return channel_.has_room();
}

void FdWriter::start_ending() {
  if (ending_) return;
  ending_ = true;
  give_up_at_ = Clock::now() + kEndingWait;
}

void FdWriter::hand_over() {
  while (!buffer_.empty() && !broken_) {
    const std::ptrdiff_t n = channel_.take(buffer_);
    if (n == 0) return;  // no room now
    if (n > 0) {
      written(static_cast<std::size_t>(n));
    } else {
      broken_ = true;  // gone for good: nothing more is written to it
      buffer_.clear();
      cut_ = 0;
    }
  }
}

void FdWriter::written(std::size_t n) {
  // The buffer ends where a unit does (appends are whole units), so a
  // write of all of it leaves no unit begun: the units are walked only
  // after a write that stopped inside the buffer.
  if (n == buffer_.size()) {
    cut_ = 0;
    buffer_.clear();
    return;
  }
  // Units start at cut_; the one the write ended in is finished by the
  // bytes up to its end.
  std::size_t end = cut_;
  while (end < n) end = unit_end(buffer_, end);
  cut_ = end - n;
  buffer_.erase(0, n);
}

}  // namespace vorlix::console
