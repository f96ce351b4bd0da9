#include "base/clock.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace vorlix::base {

namespace {

constexpr long long kNanosPerSecond = 1'000'000'000LL;

timespec deadline_after(std::uint16_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  if (deadline.tv_nsec >= kNanosPerSecond) {
    deadline.tv_nsec -= kNanosPerSecond;
    ++deadline.tv_sec;
  }
  return deadline;
}

// Nanoseconds from now to deadline; 0 or less once it has come.
long long ns_until(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * kNanosPerSecond +
         (deadline.tv_nsec - now.tv_nsec);
}

// How late the kernel may end a poll(2) time-out: by 0.1 % of it (0.5 % for
// a process with a positive nice value), and at least by the process's
// timer slack. Taken once: a process keeps both for its life.
struct TimerSlack {
  long long divisor = 1000;
  long long least_ns = 50'000;  // the kernel's default timer slack
};

const TimerSlack& timer_slack() {
  static const TimerSlack slack = [] {
    TimerSlack s;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    s.divisor = errno == 0 && nice > 0 ? 200 : 1000;
    const int least = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    if (least > 0) s.least_ns = least;
    return s;
  }();
  return slack;
}

// The time-out to give poll(2) so that, with the slack the kernel adds, it
// ends at left_ns from now: a time-out t may end as late as t + slack(t),
// and does so when nothing else wakes the processor first, so this is the t
// whose late end is the deadline.
long long poll_timeout_for(long long left_ns) {
  const TimerSlack& slack = timer_slack();
  const long long scaled = left_ns * slack.divisor / (slack.divisor + 1);
  if (left_ns - scaled >= slack.least_ns) return scaled;
  return left_ns > slack.least_ns ? left_ns - slack.least_ns : left_ns;
}

// An absolute deadline makes a resumed sleep end at the same moment as an
// uninterrupted one.
void sleep_until(const timespec& deadline) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

void MonotonicClock::pause_ms(std::uint16_t ms) {
  if (ms == 0) return;
  sleep_until(deadline_after(ms));
}

MonotonicClock::MonotonicClock() {
  (void)timer_slack();
}

bool MonotonicClock::watched_pause_ms(std::uint16_t ms, PauseWatch& watch) {
  if (ms == 0) return true;
  const timespec deadline = deadline_after(ms);
  const PauseWatch::Hangup hangup = watch.hangup();
  pollfd line{hangup.fd, hangup.events, 0};
  nfds_t count = hangup.fd >= 0 ? 1 : 0;
  const long long interval = std::chrono::nanoseconds(kWatchInterval).count();
  for (;;) {
    // One poll(2) a pause for a short one: its time-out is the time left to
    // the absolute deadline (the clock read without a system call), less the
    // slack the kernel may add, so the pause ends no earlier, and hardly
    // later, than a sleep to that deadline. A longer one wakes besides
    // every kWatchInterval to ask the watch.
    const long long left = ns_until(deadline);
    if (left <= 0) return true;
    const bool last = left <= interval;
    const long long wait = last ? poll_timeout_for(left) : interval;
    const timespec timeout{static_cast<time_t>(wait / kNanosPerSecond),
                           static_cast<long>(wait % kNanosPerSecond)};
    const int r = ::ppoll(count > 0 ? &line : nullptr, count, &timeout, nullptr);
    if (r < 0 && errno != EINTR) {
      sleep_until(deadline);  // nothing to poll after all: the pause as ever, unwatched
      return true;
    }
    if (r == 0 && last) {
      // Woken before its late end by something else: the few microseconds
      // left are slept to the deadline itself.
      if (ns_until(deadline) > 0) sleep_until(deadline);
      return true;
    }
    if (!watch.caller_present()) return false;
    // Woken by the line while the caller is still there (a state poll keeps
    // reporting): the line is no longer polled in this pause, only asked.
    if (r > 0) count = 0;
  }
}

void reduce_timer_slack() {
  // 1 microsecond instead of the default 50: a pause ends within a few
  // microseconds of its deadline, at no cost in processor time.
  (void)prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

}  // namespace vorlix::base
