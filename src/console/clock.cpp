#include "console/clock.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vorlix::console {

namespace {

timespec deadline_after(std::uint16_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_nsec -= 1'000'000'000L;
    ++deadline.tv_sec;
  }
  return deadline;
}

// Milliseconds from now to deadline, rounded up; 0 once it has passed.
long ms_until(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1'000'000'000LL +
                       (deadline.tv_nsec - now.tv_nsec);
  return ns <= 0 ? 0 : static_cast<long>((ns + 999'999) / 1'000'000);
}

}  // namespace

void MonotonicClock::pause_ms(std::uint16_t ms) {
  if (ms == 0) return;
  const timespec deadline = deadline_after(ms);
  // An absolute deadline makes a resumed sleep end at the same moment as an
  // uninterrupted one.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

bool MonotonicClock::watched_pause_ms(std::uint16_t ms, PauseWatch& watch) {
  if (!watch.caller_present()) return false;
  if (ms == 0) return true;
  if (!timer_) timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  const timespec deadline = deadline_after(ms);
  const itimerspec at{{0, 0}, deadline};
  if (!timer_ || timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
    pause_ms(ms);  // no timer to be had: the pause as ever, unwatched
    return true;
  }
  const PauseWatch::Hangup hangup = watch.hangup();
  pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {hangup.fd, hangup.events, 0}};
  nfds_t count = hangup.fd >= 0 ? 2 : 1;
  for (;;) {
    // The timer is exact; poll's own time-out only wakes the watch (and
    // ends the pause itself should the timer fail to fire).
    const long left = ms_until(deadline);
    const int wait = static_cast<int>(std::min<long>(left + 1, kWatchInterval.count()));
    const int r = ::poll(fds, count, wait);
    if (r > 0 && (fds[0].revents & POLLIN) != 0) {
      // Taken, so that the timer is quiet for the next pause (settime
      // would clear it too).
      std::uint64_t expired = 0;
      if (::read(timer_.get(), &expired, sizeof expired) < 0) expired = 0;
      return true;
    }
    if (!watch.caller_present()) return false;
    // Woken by the line while the caller is still there (a state poll keeps
    // reporting): the line is no longer polled in this pause, only asked.
    if (r > 0 && count == 2 && fds[1].revents != 0) count = 1;
    if (r == 0 && ms_until(deadline) == 0) return true;
    if (r < 0 && errno != EINTR) {
      pause_ms(static_cast<std::uint16_t>(std::min<long>(ms_until(deadline), 65535)));
      return true;
    }
  }
}

void reduce_timer_slack() {
  // 1 microsecond instead of the default 50: a pause ends within a few
  // microseconds of its deadline, at no cost in processor time.
  (void)prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

}  // namespace vorlix::console
