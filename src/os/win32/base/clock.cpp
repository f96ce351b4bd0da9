// The clock and pauses on Windows: deadlines on the steady clock
// (QueryPerformanceCounter), waits by Sleep and, for a watched pause,
// WaitForSingleObject on the line's hang-up event, in steps of at most
// kWatchInterval; a wait that ends early is waited on to the deadline.
#include "base/clock.h"

#include <windows.h>

#include <chrono>

namespace vorlix::base {

namespace {

using Steady = std::chrono::steady_clock;

// The whole milliseconds left to deadline, rounded up, so that no wait
// ends before it; 0 once it has passed.
DWORD ms_until(Steady::time_point deadline) {
  const auto left = deadline - Steady::now();
  if (left <= Steady::duration::zero()) return 0;
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void sleep_until(Steady::time_point deadline) {
  for (DWORD left = ms_until(deadline); left > 0; left = ms_until(deadline)) Sleep(left);
}

}  // namespace

MonotonicClock::MonotonicClock() = default;

void MonotonicClock::pause_ms(std::uint16_t ms) {
  if (ms == 0) return;
  sleep_until(Steady::now() + std::chrono::milliseconds(ms));
}

bool MonotonicClock::watched_pause_ms(std::uint16_t ms, PauseWatch& watch) {
  // Windows: a high-resolution waitable timer (CREATE_WAITABLE_TIMER_HIGH_
  // RESOLUTION) waited on together with the hang-up event, so that the
  // pause ends as close to its deadline as an unwatched one.
  if (ms == 0) return true;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(ms);
  const PauseWatch::Hangup hangup = watch.hangup();
  const auto interval = static_cast<DWORD>(kWatchInterval.count());
  for (;;) {
    const DWORD left = ms_until(deadline);
    if (left == 0) return true;
    const DWORD step = left < interval ? left : interval;
    if (os::is_valid(hangup.event)) {
      (void)WaitForSingleObject(reinterpret_cast<HANDLE>(hangup.event), step);
    } else {
      Sleep(step);
    }
    if (!watch.caller_present()) return false;
  }
}

void reduce_timer_slack() {
  // Windows: timeBeginPeriod(1), or nothing once pauses wait on a
  // high-resolution timer.
}

}  // namespace vorlix::base
