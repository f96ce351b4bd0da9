// How a writer that must never wait hands bytes to its handle: what the
// handle takes at once, and whether it has room now (fd_writer.h's
// never_wait flow), and how the wait flow writes every byte. The system's
// part: src/os/posix/console/output_channel.cpp.
//
// On POSIX, every write is tried at once on a descriptor in non-blocking
// mode (an open file of the door's own). On a blocking one (shared with
// the shell, whose flags are not the door's to change) a write is made only
// when poll(2) reports room, and 128 bytes at a time: a terminal that
// reports room has at least 256 bytes of it (a pseudo-terminal's room comes
// in 256-byte pieces; a serial port reports room only below 256 bytes
// queued, the console always has plenty), so such a write never waits,
// line-end translation (CR LF) included.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "system/native.h"

namespace vorlix::console {

class OutputChannel {
 public:
  explicit OutputChannel(os::Handle h);
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;
  ~OutputChannel();

  // How many of the first bytes the handle took at once: 0 when it has no
  // room now, -1 (errno set) when it failed for good (a closed pipe, a
  // terminal that is gone).
  [[nodiscard]] std::ptrdiff_t take(std::string_view bytes);
  // True when the handle takes output now (or would tell its failure).
  [[nodiscard]] bool has_room() const;
  // Waits at most `most` for room, less when it comes.
  void wait_for_room(std::chrono::milliseconds most) const;
  // The wait flow's write: every byte, waiting as long as it takes; false
  // (errno set) when the handle failed.
  bool write_all(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorlix::console
