#include "console/fd_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/write_all.h"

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

FdWriter::FdWriter(int fd, Flow flow, std::size_t backlog)
    : fd_(fd), flow_(flow), backlog_(std::max(backlog, kFlushAt)) {
  buffer_.reserve(kFlushAt * 2);
  const int flags = ::fcntl(fd, F_GETFL);
  nonblocking_ = flags >= 0 && (flags & O_NONBLOCK) != 0;
}

void FdWriter::flush() {
  if (flow_ == Flow::wait) {
    if (buffer_.empty()) return;
    // The local screen is best effort: a descriptor that fails is written
    // no more, and failed() tells it.
    if (!write_all(fd_, buffer_)) broken_ = true;
    buffer_.clear();
    return;
  }
  for (;;) {
    hand_over();
    if (buffer_.empty() || !ending_) break;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up_at_ - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    (void)::poll(&p, 1, static_cast<int>(left));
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
  pollfd p{fd_, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void FdWriter::start_ending() {
  if (ending_) return;
  ending_ = true;
  give_up_at_ = Clock::now() + kEndingWait;
}

void FdWriter::hand_over() {
  while (!buffer_.empty() && !broken_) {
    std::size_t piece = buffer_.size();
    if (!nonblocking_) {
      pollfd p{fd_, POLLOUT, 0};
      const int ready = ::poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      // No room: nothing now. (A terminal that hung up reports POLLHUP: the
      // write below tells how it failed.)
      if (ready <= 0 || (p.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) return;
      piece = std::min(piece, kPieceOnBlocking);
    }
    const ssize_t n = ::write(fd_, buffer_.data(), piece);
    if (n > 0) {
      written(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      broken_ = true;  // gone for good: nothing more is written to it
      buffer_.clear();
      cut_ = 0;
    }
  }
}

void FdWriter::written(std::size_t n) {
  // Units start at cut_; the one the write ended in is finished by the
  // bytes up to its end.
  std::size_t end = cut_;
  while (end < n) end = unit_end(buffer_, end);
  cut_ = end - n;
  buffer_.erase(0, n);
}

}  // namespace vorlix::console
