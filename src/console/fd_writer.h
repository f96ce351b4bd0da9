// A byte buffer in front of a file descriptor: appends collect in memory and
// go out at flush. The local screen is best effort: when the descriptor
// fails (a closed pipe, a vanished terminal) the bytes are dropped.
//
// Two ways of writing
// -------------------
//
// Flow::wait and Flow::never_wait:
//  - wait: a flush writes every byte, waiting for the descriptor as long as
//    it takes (the tools: a terminal held by Ctrl-S holds them too).
//  - never_wait: the door's operator's terminal, which must never hold the
//    presentation. A flush hands over what the descriptor takes at once and
//    keeps the rest for the next flush. When more than the backlog limit is
//    waiting (a terminal held by XOFF, a pseudo-terminal nobody reads), what
//    the terminal has not received at all is dropped, and so is everything
//    appended later: dropped() turns true. Only the rest of a control
//    sequence or of a UTF-8 glyph that the terminal has the first part of
//    is kept, so that the terminal never sees half of one. Once that rest
//    has gone too (wants_picture()), the terminal's owner draws the whole
//    picture again from its model, after picture_begins(). From
//    start_ending() on, flushes wait for the descriptor, but for one second
//    in all, counted from the first call; then they give up.
//
// How a never_wait writer hands bytes over without waiting is the system's
// (console/output_channel.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/output_channel.h"
#include "system/native.h"

namespace vorlix::console {

enum class Flow { wait, never_wait };

class FdWriter {
 public:
  static constexpr std::size_t kDefaultBacklog = 64 * 1024;
  static constexpr std::chrono::milliseconds kEndingWait{1000};

  explicit FdWriter(os::Handle fd, Flow flow = Flow::wait, std::size_t backlog = kDefaultBacklog);
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() { flush(); }

  // bytes is one or more whole units: control sequences, UTF-8 glyphs,
  // single bytes.
  void append(std::string_view bytes) {
    if (discarding()) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void append(char c) {
    if (discarding()) return;
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush();
  void start_ending();

  [[nodiscard]] os::Handle fd() const { return fd_; }
  // Nothing is waiting to be written.
  [[nodiscard]] bool idle() const { return buffer_.empty(); }
  // Output was dropped: the terminal does not show what was written.
  [[nodiscard]] bool dropped() const { return dropped_; }
  // The descriptor refused a write for good (a full disk, a closed pipe):
  // nothing since has been written.
  [[nodiscard]] bool failed() const { return broken_; }
  // Dropped output, nothing more waiting, and room on the descriptor: the
  // moment to draw the whole picture again.
  [[nodiscard]] bool wants_picture() const;
  // What is appended from now on is the whole picture.
  void picture_begins() { dropped_ = false; }

 private:
  static constexpr std::size_t kFlushAt = 16 * 1024;

  [[nodiscard]] bool discarding() const { return dropped_ || broken_; }
  // Writes what the descriptor takes now.
  void hand_over();
  // n bytes from the front of the buffer were written.
  void written(std::size_t n);

  os::Handle fd_;
  Flow flow_;
  std::size_t backlog_;
  OutputChannel channel_;  // how never_wait hands bytes over
  std::string buffer_;
  // The first cut_ bytes of the buffer finish a unit the terminal has the
  // first part of; a unit starts right after them.
  std::size_t cut_ = 0;
  bool dropped_ = false;
  bool broken_ = false;  // the descriptor failed: nothing more is written
  bool ending_ = false;
  std::chrono::steady_clock::time_point give_up_at_{};
};

}  // namespace vorlix::console
