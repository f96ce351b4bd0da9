#include "console/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace vorlix::console {

void MonotonicClock::pause_ms(std::uint16_t ms) {
  if (ms == 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_nsec -= 1'000'000'000L;
    ++deadline.tv_sec;
  }
  // An absolute deadline makes a resumed sleep end at the same moment as an
  // uninterrupted one.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void reduce_timer_slack() {
  // 1 microsecond instead of the default 50: a pause ends within a few
  // microseconds of its deadline, at no cost in processor time.
  (void)prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

}  // namespace vorlix::console
