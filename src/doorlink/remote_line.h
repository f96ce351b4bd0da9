// The remote line: the one output stream to the caller.
//
// Buffering
// ---------
//
// Bytes collect in a 512-byte buffer and are handed to the device when a
// line feed or carriage return has been written, when the buffer is full,
// at every flush and at the close. For a caller whose terminal speaks UTF-8
// every byte 128-255 is handed over as the UTF-8 form of its code page 437
// character on the way (in a buffer of fixed size: nothing is allocated);
// bytes below 128 go as they are. A flush hands over everything pending and
// then waits until the device has sent it, so the caller sees each piece
// before whatever pause follows. Nothing is ever read from the line.
//
// Errors
// ------
//
// A device that refuses bytes for good (the line is gone: EIO, ENXIO,
// EPIPE, ECONNRESET, ENODEV) is the critical error: the line records that
// it is gone, with the error, and from then on nothing more is sent; the
// run ends at once when it sees it (its next flush). A caller gone without
// such an error (a SIGHUP during a write, a line that took nothing for the
// stall limit) is a lost carrier: from then on nothing more is sent, and
// the carrier test says so; stalled() tells the stall apart. Other failures
// drop the bytes and show only in the result of flush.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "doorlink/line_device.h"

namespace vorlix::doorlink {

// What the caller's terminal reads: code page 437 bytes as they stand, or
// UTF-8 (255, the no-break space, as U+00A0). UTF-8 holds no byte 255, so a
// telnet line doubles nothing.
enum class Charset { cp437, utf8 };

class RemoteLine {
 public:
  static constexpr std::size_t kBufferSize = 512;

  explicit RemoteLine(std::unique_ptr<LineDevice> device);
  RemoteLine(const RemoteLine&) = delete;
  RemoteLine& operator=(const RemoteLine&) = delete;
  // Closes the line when it is still open; the result is lost.
  ~RemoteLine();

  void write(std::string_view bytes);
  // 0, or -1 when bytes could not be handed over or did not leave.
  int flush();
  // Flushes, puts the device's settings back and closes it: 0, or -1 when
  // the device refused to close. Further calls give -1.
  int close();
  // 1 while the caller's carrier is present, 0 when it is lost (or the line
  // is gone). The port digit names the port by number; the test always
  // concerns the port the line is open on, whatever digit is given.
  int carrier_detected(char port_digit);
  // What a pause polls to learn at once that the caller hung up (nothing
  // once the caller is known to be gone).
  [[nodiscard]] HangupPoll hangup_poll() const {
    return device_ && !lost_ ? device_->hangup_poll() : HangupPoll{};
  }
  // True when the line is the very device that fd is open on.
  [[nodiscard]] bool is_device_of(os::Handle fd) const;
  // True once the caller was found gone in the middle of a write.
  [[nodiscard]] bool lost() const { return lost_; }
  // True when that was because the line took no byte for stall_limit().
  [[nodiscard]] bool stalled() const { return stalled_; }
  [[nodiscard]] std::chrono::milliseconds stall_limit() const {
    return device_ ? device_->stall_limit() : kStallLimit;
  }
  // True once the line failed for good (the critical error); error() is
  // the errno of that failure.
  [[nodiscard]] bool gone() const { return gone_ != 0; }
  [[nodiscard]] int error() const { return gone_; }
  // Bytes written and not yet handed to the device.
  [[nodiscard]] std::size_t pending() const { return used_; }
  // From now on the bytes reach the caller in this character set.
  void set_charset(Charset charset) { charset_ = charset; }

 private:
  // Hands the buffered bytes to the device: 0, or -1 when they were dropped.
  int hand_over();
  // The result of a device's write or drain: the line gone, the lost
  // carrier, or nothing.
  void take_error(int error);

  std::unique_ptr<LineDevice> device_;
  bool lost_ = false;
  bool stalled_ = false;
  int gone_ = 0;  // the errno the line failed with for good
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;
  Charset charset_ = Charset::cp437;
  // The buffer in UTF-8: three bytes at most for each.
  std::array<char, kBufferSize * 3> utf8_{};
};

}  // namespace vorlix::doorlink
