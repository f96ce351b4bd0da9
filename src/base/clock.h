// The pause, behind a seam so tests can record pauses instead of sleeping:
// the console's pauses and the watched pauses of the caller's line.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorlix::base {

// What a watched pause looks at besides the time: the caller's line.
class PauseWatch {
 public:
  // A descriptor whose poll(2) wakes the pause at once when the caller
  // hangs up: the events asked for beside POLLHUP and POLLERR, which poll
  // always reports. fd -1: nothing to poll.
  struct Hangup {
    int fd = -1;
    short events = 0;
  };

  PauseWatch() = default;
  PauseWatch(const PauseWatch&) = delete;
  PauseWatch& operator=(const PauseWatch&) = delete;
  virtual ~PauseWatch() = default;

  [[nodiscard]] virtual Hangup hangup() const = 0;
  // True while the caller is there. Asked when the pause wakes on the
  // descriptor or a signal, and at least every kWatchInterval, for what no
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

// Sleeps on CLOCK_MONOTONIC until an absolute deadline, resumed after
// signals, so the wait is never shorter than asked and costs no processor
// time while it lasts. A watched pause sleeps in poll(2) on the line, its
// time-out the time left to the same absolute deadline, waking besides
// every kWatchInterval to ask the watch, so it ends at the very moment an
// unwatched one would; a pause of kWatchInterval or less is one system
// call.
class MonotonicClock final : public Clock {
 public:
  MonotonicClock();
  void pause_ms(std::uint16_t ms) override;
  bool watched_pause_ms(std::uint16_t ms, PauseWatch& watch) override;

 private:
  // The time-out to give poll(2) so that, with the slack the kernel adds,
  // it ends at left_ns from now.
  [[nodiscard]] long long poll_timeout_for(long long left_ns) const;

  long long slack_divisor_ = 1000;
  long long least_slack_ns_ = 50'000;  // the kernel's default timer slack
};

// Asks the kernel for a small timer slack for this process, so that pauses
// end close to their deadline.
void reduce_timer_slack();

}  // namespace vorlix::base
