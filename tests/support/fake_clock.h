// A clock that records pauses instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/clock.h"

namespace vorlix::testing {

class FakeClock final : public base::Clock {
 public:
  void pause_ms(std::uint16_t ms) override {
    pauses.push_back(ms);
    if (on_pause) on_pause(ms);
  }
  std::vector<std::uint16_t> pauses;
  // Runs inside every pause: lets a test change the world while the
  // program waits (drop the carrier, edit a file).
  std::function<void(std::uint16_t)> on_pause;
};

}  // namespace vorlix::testing
