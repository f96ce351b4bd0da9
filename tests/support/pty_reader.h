// One background reader that drains any number of pseudo-terminal masters
// (PtyPair, held_raw: the master never reports a hang-up, so the reader
// never spins) and notes when each byte arrived, for measurements of when
// a program's output reaches its caller and its operator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

namespace vorlix::testing {

// What one master received: every byte (when kept) and, for every read,
// the time it returned (nanoseconds on CLOCK_MONOTONIC, the clock the
// door's pauses run on) and the offset just past its bytes.
struct Received {
  struct Chunk {
    std::int64_t at_ns;
    std::size_t end;  // offset just past this read's bytes
  };
  bool keep = true;
  std::size_t total = 0;
  std::int64_t first_ns = 0;  // 0 until the first byte
  std::string bytes;
  std::vector<Chunk> chunks;

  // When the byte at offset arrived (0 when it has not).
  [[nodiscard]] std::int64_t arrival_of(std::size_t offset) const;
  // Arrival times of the last byte of every occurrence of marker.
  [[nodiscard]] std::vector<std::int64_t> arrivals_of(std::string_view marker) const;
  // Offsets just past every occurrence of marker.
  [[nodiscard]] std::vector<std::size_t> ends_of(std::string_view marker) const;
};

// Not copyable or movable: its thread works on the object itself.
class PtyReader {
 public:
  PtyReader();
  ~PtyReader();

  // Before start(): adds a master to drain; keep = false counts bytes only.
  // The result stays valid until the reader goes.
  Received& add(int master_fd, bool keep = true);
  // prompt: the reading thread runs at a real-time priority when the system
  // allows it, so that the time stamps tell when bytes arrived rather than
  // when a busy machine got round to the reader.
  void start(bool prompt = false);
  // Stops the thread, then reads what is still pending on every master.
  void stop();

 private:
  void loop();
  void drain(std::size_t index);

  UniqueFd epoll_;
  UniqueFd wake_;
  std::vector<int> fds_;
  std::vector<std::unique_ptr<Received>> received_;
  std::thread thread_;
};

}  // namespace vorlix::testing
