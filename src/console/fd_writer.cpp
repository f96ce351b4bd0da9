#include "console/fd_writer.h"

#include <algorithm>

#include "console/output_unit.h"

namespace vorlix::console {

namespace {

using Clock = std::chrono::steady_clock;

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
