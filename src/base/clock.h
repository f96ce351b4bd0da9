// The pause, behind a seam so tests can record pauses instead of sleeping:
// the console's pauses and the watched pauses of the caller's line.
#pragma once

#include <chrono>
#include <cstdint>

#include "system/native.h"

namespace vorlix::base {

// What a watched pause looks at besides the time: the caller's line.
class PauseWatch {
 public:
  // What wakes the pause at once when the caller hangs up, in the system's
  // own terms (system/native.h: a descriptor to poll, an event to wait
  // on); the default one holds nothing to wait on.
  using Hangup = os::HangupWait;

  PauseWatch() = default;
  PauseWatch(const PauseWatch&) = delete;
  PauseWatch& operator=(const PauseWatch&) = delete;
  virtual ~PauseWatch() = default;

  [[nodiscard]] virtual Hangup hangup() const = 0;
  // True while the caller is there. Asked when the pause wakes on the
  // hang-up's handle or a signal, and at least every kWatchInterval, for what no
  // poll shows (a serial port's DCD, a SIGHUP just before the wait).
  virtual bool caller_present() = 0;
};

inline constexpr std::chrono::milliseconds kWatchInterval{100};

class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;
  // Waits ms milliseconds, never less.
  virtual void pause_ms(std::uint16_t ms) = 0;
  // Waits ms milliseconds, never less, unless the watched caller goes first
  // (within kWatchInterval of the hang-up): then it ends early and gives
  // false. This default waits unwatched, as a clock of a test may.
  virtual bool watched_pause_ms(std::uint16_t ms, PauseWatch& /*watch*/) {
    pause_ms(ms);
    return true;
  }
};

// The system's clock. It sleeps on the monotonic clock until an absolute
// deadline, resumed after signals, so the wait is never shorter than asked
// and costs no processor time while it lasts. A watched pause waits on the
// line's hang-up (PauseWatch::Hangup), its time-out the time left to the
// same absolute deadline, waking besides every kWatchInterval to ask the
// watch, so it ends at the very moment an unwatched one would; a pause of
// kWatchInterval or less is one wait. (On POSIX: clock_nanosleep and
// ppoll, src/os/posix/base/clock.cpp.)
class MonotonicClock final : public Clock {
 public:
  // Takes what the system's timers need to be known once (how late they
  // may end), so that no pause pays for it.
  MonotonicClock();
  void pause_ms(std::uint16_t ms) override;
  bool watched_pause_ms(std::uint16_t ms, PauseWatch& watch) override;
};

// Asks the system for timers that end close to their deadline in this
// process, so that pauses do.
void reduce_timer_slack();

}  // namespace vorlix::base
