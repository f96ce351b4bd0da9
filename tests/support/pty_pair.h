// A pseudo-terminal pair standing for a caller's line or an operator's
// terminal: a program opens the slave by its path, the test (or a
// benchmark) is the far end on the master.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace vorlix::testing {

class PtyPair {
 public:
  enum class Slave {
    // Only named: the slave is open while a program holds it, so the
    // master sees a hang-up before the program opens it and after it
    // closes it, as a far end does.
    named,
    // Held open in this process too, raw, as 80 x 25, for the pair's whole
    // life, and the master non-blocking: the master never reports a
    // hang-up while no program has the slave open, and a reader that
    // drains it never spins (the benchmarks' callers and screens).
    held_raw,
  };

  // Throws std::runtime_error when the system gives no pseudo-terminal.
  explicit PtyPair(Slave slave = Slave::named);

  [[nodiscard]] int master() const { return master_.get(); }
  [[nodiscard]] const std::string& slave_path() const { return slave_path_; }
  // The slave held open here; -1 unless held_raw.
  [[nodiscard]] int slave_fd() const { return slave_.get(); }

  // The far end goes away: the line is hung up.
  void close_master() { master_.reset(); }
  // What one read of the master gives (empty when nothing came).
  [[nodiscard]] std::string read_some() const;

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace vorlix::testing
