// Pseudo-terminals standing for a caller's line or an operator's screen,
// and one background reader that drains any number of them and notes when
// each byte arrived.
//
// The slave side stays open in this process for the pair's whole life, so
// the master never reports a hang-up while no program has the slave open
// (before a door starts, after it ends), and the reader never spins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/unique_fd.h"

namespace vorlix::bench {

class PtyPair {
 public:
  // An 80 x 25 pseudo-terminal in raw mode.
  PtyPair();
  PtyPair(PtyPair&&) = default;
  PtyPair& operator=(PtyPair&&) = default;

  [[nodiscard]] int master() const { return master_.get(); }
  [[nodiscard]] int slave() const { return slave_.get(); }
  [[nodiscard]] const std::string& slave_path() const { return slave_path_; }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

// What one master received: every byte (when kept) and, for every read,
// the time it returned and the offset just past its bytes.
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

class PtyReader {
 public:
  PtyReader();
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;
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

}  // namespace vorlix::bench
