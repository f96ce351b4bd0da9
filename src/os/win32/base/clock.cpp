// The clock and pauses on Windows: deadlines on the steady clock
// (QueryPerformanceCounter), waits by WaitForSingleObject with a time-out
// of whole milliseconds, rounded up, to the same absolute deadline, so a
// pause never ends early and ends at most about a millisecond late once
// the system timer runs at its finest (reduce_timer_slack). A wait that the
// system ends before the deadline (its timer ticks may) waits again for
// what is left.
//
// A watched pause waits on the line's hang-up event, waking besides every
// kWatchInterval to ask the watch. Where the line has no event (a serial
// port whose driver has no wait for its carrier, a pipe), it wakes every
// kUnwatchedAsk and asks, so that a hang-up ends it as soon.
#include "base/clock.h"

#include <windows.h>
// After the types it takes from windows.h:
#include <timeapi.h>

#include <algorithm>
#include <chrono>

namespace vorlix::base {

namespace {

using Steady = std::chrono::steady_clock;

// How often a pause asks a line that has no event to wait on.
constexpr std::chrono::milliseconds kUnwatchedAsk{50};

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
  if (ms == 0) return true;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(ms);
  const PauseWatch::Hangup hangup = watch.hangup();
  HANDLE event = os::is_valid(hangup.event) ? reinterpret_cast<HANDLE>(hangup.event) : nullptr;
  for (;;) {
    const DWORD left = ms_until(deadline);
    if (left == 0) return true;
    const auto interval =
        static_cast<DWORD>((event != nullptr ? kWatchInterval : kUnwatchedAsk).count());
    const bool last = left <= interval;
    const DWORD woken = event != nullptr ? WaitForSingleObject(event, last ? left : interval)
                                         : (Sleep(last ? left : interval), WAIT_TIMEOUT);
    if (woken == WAIT_TIMEOUT && last) {
      // Ended a little early by the system's timer: the rest is slept.
      sleep_until(deadline);
      return true;
    }
    if (!watch.caller_present()) return false;
    // Woken by the line while the caller is still there (news of the line
    // that is no hang-up, or an event that stays signalled): the line is no
    // longer waited on in this pause, only asked.
    if (woken != WAIT_TIMEOUT) event = nullptr;
  }
}

void reduce_timer_slack() {
  // The system timer at 1 ms instead of its default 15.6: the waits' time-
  // outs end within about a millisecond of their deadline. The system
  // sets it back when the process ends.
  (void)timeBeginPeriod(1);
}

}  // namespace vorlix::base
