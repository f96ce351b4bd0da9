// The console's pause, behind a seam so tests can record pauses instead of
// sleeping.
#pragma once

#include <cstdint>

namespace vorlix::console {

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;
  // Waits ms milliseconds, never less.
  virtual void pause_ms(std::uint16_t ms) = 0;
};

// Sleeps on CLOCK_MONOTONIC until an absolute deadline, resumed after
// signals, so the wait is never shorter than asked and costs no processor
// time while it lasts.
class MonotonicClock final : public Clock {
 public:
  void pause_ms(std::uint16_t ms) override;
};

// Asks the kernel for a small timer slack for this process, so that pauses
// end close to their deadline.
void reduce_timer_slack();

}  // namespace vorlix::console
