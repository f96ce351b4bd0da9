// A pseudo-terminal pair for tests that drive the other side themselves:
// the slave's path stands for a caller's line or an operator's terminal,
// the master is the far end, read (or not) by the test.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vorlix::testing {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    slave_ = ptsname(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair() { close_master(); }

  // The far end goes away: the line is hung up.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  [[nodiscard]] int master() const { return master_; }
  [[nodiscard]] const std::string& slave() const { return slave_; }
  // What one read of the master gives (empty when nothing came).
  [[nodiscard]] std::string read_some() const {
    char buf[256];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  int master_ = -1;
  std::string slave_;
};

}  // namespace vorlix::testing
