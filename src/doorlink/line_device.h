// A device the remote line can be open on, behind a seam: the real ones are
// a character device (a serial port, a pseudo-terminal, /dev/null), a
// socket, a pipe or whatever standard output is; tests use a recording fake.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "base/clock.h"
#include "doorlink/line_target.h"

namespace vorlix::doorlink {

// What write_all and drain give when the caller is gone without the device
// failing: a SIGHUP came while the line was open, or a socket's peer hung up
// while a write waited. The line then counts as having lost its carrier.
// (errno values are positive.)
inline constexpr int kCarrierLost = -1;
// What they give when the line took no byte for the stall limit: a lost
// carrier too, though nobody may have hung up (a stalled host, flow control
// that never lets go), so that the log can say which.
inline constexpr int kLineStalled = -2;

// A line that takes no byte at all for this long has lost its caller (a
// stalled front end, hardware flow control that never lets go).
inline constexpr std::chrono::milliseconds kStallLimit{60'000};

// What wakes a watched pause when the caller hangs up (base/clock.h: a
// descriptor to poll on POSIX, an event to wait on on Windows).
using HangupPoll = base::PauseWatch::Hangup;

class LineDevice {
 public:
  LineDevice() = default;
  LineDevice(const LineDevice&) = delete;
  LineDevice& operator=(const LineDevice&) = delete;
  virtual ~LineDevice() = default;

  // Writes every byte, looping over partial writes: 0, kCarrierLost,
  // kLineStalled, or the errno of the failure.
  virtual int write_all(std::span<const char> bytes) = 0;
  // Waits until the written bytes have left the device: 0, kCarrierLost,
  // kLineStalled, or an errno.
  virtual int drain() = 0;
  // 1 while the caller's carrier is present, 0 when it is lost. Never
  // reads from the line, never waits.
  virtual int carrier() = 0;
  // Throws away what the device still holds unsent (the caller is gone).
  virtual void discard_pending() {}
  // What a pause may poll to learn at once of a hang-up; carrier() tells
  // the rest (a serial port's DCD).
  [[nodiscard]] virtual HangupPoll hangup_poll() const { return {}; }
  // How long the device may take no byte before it counts as stalled.
  [[nodiscard]] virtual std::chrono::milliseconds stall_limit() const { return kStallLimit; }
  // Puts the device's saved settings back and closes it: 0, or -1.
  virtual int close() = 0;
  // True when fd is open on this same device.
  [[nodiscard]] virtual bool is_device_of(os::Handle /*fd*/) const { return false; }
};

struct LineOptions {
  std::chrono::milliseconds stall_limit = kStallLimit;
};

// Opens the caller's line that target names. Gives null with errno set when
// it cannot be opened or is not what its kind needs; then nothing has been
// written to it and its settings are as they were.
//  - null_device: /dev/null; not watched (no carrier to lose).
//  - device: a character device opened by path, O_RDWR | O_NOCTTY, without
//    creating anything and without waiting for a carrier. Anything but a
//    character device is refused untouched.
//  - standard_output: whatever standard output is (a terminal, a pipe, a
//    socket, a character device); a regular file or a closed descriptor is
//    refused.
//  - socket: the inherited descriptor must be a connected stream socket;
//    every byte 255 goes out doubled (the telnet escape).
//  - terminal: the inherited descriptor must be a terminal.
// A terminal is set raw at its own speed, with CLOCAL set and HUPCL cleared
// (closing the line must never hang up the caller), and its settings are
// put back at the close. Every kind but the null device is watched: a SIGHUP
// means the caller hung up (shutdown.h), and a line that takes nothing for
// the stall limit has lost its caller. Writes never block beyond that: the
// line is written through a descriptor of its own in non-blocking mode
// where the system allows one, and never through shared descriptor flags.
// At the close only the door's own descriptor is closed (never shutdown(2)):
// the host keeps the connection and takes the caller back.
std::unique_ptr<LineDevice> open_line(const LineTarget& target, const LineOptions& options = {});

// The device kind alone: open_line of a device target.
std::unique_ptr<LineDevice> open_line_device(const std::string& path);

}  // namespace vorlix::doorlink
