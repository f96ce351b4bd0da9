// The pause: on the monotonic clock, never shorter than asked, also when
// signals interrupt the wait.
#include "console/clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

namespace vorlix::console {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(MonotonicClock, NeverPausesShorterThanAsked) {
  MonotonicClock clock;
  for (const std::uint16_t ms : {0, 1, 2, 7, 30}) {
    const auto start = steady_clock::now();
    clock.pause_ms(ms);
    EXPECT_GE(steady_clock::now() - start, milliseconds(ms)) << ms << " ms";
  }
}

volatile sig_atomic_t g_alarms = 0;
void count_alarm(int) {
  g_alarms = g_alarms + 1;
}

TEST(MonotonicClock, ResumesAfterSignalsWithoutEndingEarly) {
  struct sigaction sa {};
  struct sigaction old {};
  sa.sa_handler = count_alarm;  // no SA_RESTART: the sleep is interrupted
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval every_ms{{0, 1000}, {0, 1000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_ms, nullptr), 0);

  g_alarms = 0;
  MonotonicClock clock;
  const auto start = steady_clock::now();
  clock.pause_ms(40);
  const auto took = steady_clock::now() - start;

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(g_alarms, 2);  // the wait really was interrupted
  EXPECT_GE(took, milliseconds(40));
}

}  // namespace
}  // namespace vorlix::console
