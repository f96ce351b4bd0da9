// Writing to the caller's line without ever blocking for good: the one write
// loop and the one drain of the line's devices (internal to doorlink).
//
// A write goes on while the line takes bytes. It gives up, as a lost
// carrier, when a SIGHUP came while the line was watched (shutdown.h) and
// when the peer of a socket half-closed it while the write waited for room
// (a hangup, seen by poll(2) without reading what the caller typed); and as
// a stalled line when the line took no byte for the stall limit. A non-blocking descriptor
// waits in poll(2) for room, with the time left as its time-out; a
// descriptor that has to stay blocking (a host's descriptor whose flags the
// door must not change) is written under a watchdog (watchdog.h) that
// interrupts the call at the time left, whatever signal mask and limits the
// host gave the door.
#pragma once

#include <chrono>
#include <string_view>

namespace vorlix::doorlink {

struct LineFd {
  int fd = -1;
  bool nonblocking = false;  // the descriptor is in non-blocking mode
  bool socket = false;       // written with send(2): MSG_DONTWAIT, MSG_NOSIGNAL
  // What poll(2) shows of a caller that hung up while the line can still be
  // written: a socket's POLLRDHUP (its peer shut its sending side down).
  short hangup_events = 0;
  std::chrono::milliseconds stall_limit{};
};

// Every byte to the line: 0, kCarrierLost, kLineStalled (line_device.h),
// or an errno.
int write_watched(const LineFd& line, std::string_view bytes);

// tcdrain(3) under the watchdog: 0, kCarrierLost when a SIGHUP came,
// kLineStalled when the output queue did not shrink for the stall limit, or
// an errno.
int drain_watched(const LineFd& line);

}  // namespace vorlix::doorlink
