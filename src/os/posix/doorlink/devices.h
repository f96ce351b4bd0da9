// The kinds of line open_line() makes (internal to doorlink).
#pragma once

#include <memory>
#include <string>

#include "common/file_info.h"
#include "common/unique_fd.h"
#include "doorlink/line_device.h"
#include "os/posix/common/shutdown.h"

namespace vorlix::doorlink {

// The descriptor a line writes through, always the door's own: one it
// opened, or a duplicate. handed_down is a descriptor the host passed to
// the door (a door32.sys handle), kept open as long as the line and closed
// with it.
struct OwnDescriptor {
  UniqueFd fd;
  bool nonblocking = false;  // fd is in non-blocking mode, an open file of its own
  UniqueFd handed_down;
  // The host made the line and relays it (a pseudo-terminal on standard
  // output, a terminal handed down): the door did not open it itself.
  bool host_made = false;

  // The end of a line of either kind, once the line has done its own part
  // (its settings put back): the signal handlers stop watching the line
  // when they did, the handed-down descriptor goes, and fd is closed. Gives
  // what closing fd gave: 0, or -1 with errno set; -1 when it was closed
  // already.
  int close(bool watched) {
    if (!fd) return -1;
    if (watched) shutdown::forget_caller_line();
    handed_down.reset();
    return fd.close();
  }

  // True while fd is open on the file that other is open on.
  [[nodiscard]] bool is_open_on(int other) const { return fd && same_open_file(fd.get(), other); }
};

// A character device by path (see open_line).
std::unique_ptr<LineDevice> open_char_device(const std::string& path, bool watched,
                                             const LineOptions& options);
// A character device on a descriptor the door already owns.
std::unique_ptr<LineDevice> adopt_char_device(OwnDescriptor own, bool watched,
                                              const LineOptions& options);

// A socket or a pipe. A socket is written with send(2) in non-blocking calls
// (its descriptor's flags stay the host's); telnet doubles every byte 255.
enum class StreamKind { socket, pipe };
std::unique_ptr<LineDevice> adopt_stream(OwnDescriptor own, StreamKind kind, bool telnet,
                                         const LineOptions& options);

}  // namespace vorlix::doorlink
