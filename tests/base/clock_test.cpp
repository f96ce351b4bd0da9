// The pause: on the monotonic clock, never shorter than asked, also when
// signals interrupt the wait; the watched pause, which also ends when the
// caller's line tells of a hang-up.
#include "base/clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace vorlix::base {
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

// A watch over a descriptor, counting the times it is asked.
class CountingWatch final : public PauseWatch {
 public:
  CountingWatch(int fd, std::function<bool()> present) : fd_(fd), present_(std::move(present)) {}
  [[nodiscard]] Hangup hangup() const override { return {fd_, 0}; }
  bool caller_present() override {
    ++asked;
    return present_();
  }
  int asked = 0;

 private:
  int fd_;
  std::function<bool()> present_;
};

// The write end of a pipe stands for a line: its reader closing is the
// hang-up (POLLERR).
struct PipeLine {
  PipeLine() {
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  }
  ~PipeLine() {
    for (const int fd : fds)
      if (fd >= 0) close(fd);
  }
  void hang_up() { close(std::exchange(fds[0], -1)); }
  [[nodiscard]] bool present() const {
    pollfd p{fds[1], 0, 0};
    return poll(&p, 1, 0) == 0;
  }
  int fds[2] = {-1, -1};
};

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
  auto start = steady_clock::now();
  clock.pause_ms(40);
  const auto took = steady_clock::now() - start;
  const int alarms = g_alarms;

  // The watched pause too, its line quiet.
  const PipeLine line;
  CountingWatch watch(line.fds[1], [] { return true; });
  start = steady_clock::now();
  const bool stayed = clock.watched_pause_ms(40, watch);
  const auto watched_took = steady_clock::now() - start;

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(alarms, 2);  // the wait really was interrupted
  EXPECT_GE(took, milliseconds(40));
  EXPECT_GT(g_alarms, alarms + 2);
  EXPECT_TRUE(stayed);
  EXPECT_GE(watched_took, milliseconds(40));
}

TEST(MonotonicClock, AWatchedPauseOfACallerWhoStaysLastsAsAskedAndLooksEvery100Ms) {
  PipeLine line;
  CountingWatch watch(line.fds[1], [&] { return line.present(); });
  MonotonicClock clock;
  const auto start = steady_clock::now();
  EXPECT_TRUE(clock.watched_pause_ms(450, watch));
  EXPECT_GE(steady_clock::now() - start, milliseconds(450));
  EXPECT_GE(watch.asked, 4) << "at least every 100 ms";

  EXPECT_TRUE(clock.watched_pause_ms(0, watch));
  for (const std::uint16_t ms : {1, 7, 30}) {
    const auto again = steady_clock::now();
    EXPECT_TRUE(clock.watched_pause_ms(ms, watch));
    EXPECT_GE(steady_clock::now() - again, milliseconds(ms)) << ms << " ms";
  }
}

TEST(MonotonicClock, AWatchedPauseEndsSoonAfterTheCallerGoes) {
  // A pause of nearly ten seconds, cut short; the bound is loose, so that a
  // loaded machine cannot fail it, and still far below the pause.
  const auto cut_short = milliseconds(5000);
  MonotonicClock clock;
  {
    // The line tells at once.
    PipeLine line;
    CountingWatch watch(line.fds[1], [&] { return line.present(); });
    std::thread far_end([&] {
      std::this_thread::sleep_for(milliseconds(150));
      line.hang_up();
    });
    const auto start = steady_clock::now();
    EXPECT_FALSE(clock.watched_pause_ms(9999, watch));
    EXPECT_LT(steady_clock::now() - start, cut_short);
    far_end.join();
    EXPECT_LE(watch.asked, 3) << "woken by the line, not by the interval";
  }
  {
    // Nothing to poll: only the watch tells (a serial port's DCD).
    std::atomic<bool> carrier{true};
    CountingWatch watch(-1, [&] { return carrier.load(); });
    std::thread modem([&] {
      std::this_thread::sleep_for(milliseconds(250));
      carrier = false;
    });
    const auto start = steady_clock::now();
    EXPECT_FALSE(clock.watched_pause_ms(9999, watch));
    EXPECT_LT(steady_clock::now() - start, cut_short);
    modem.join();
  }
  {
    // Gone before the pause: it does not begin.
    PipeLine line;
    line.hang_up();
    CountingWatch watch(line.fds[1], [&] { return line.present(); });
    EXPECT_FALSE(clock.watched_pause_ms(9999, watch));
  }
}

TEST(MonotonicClock, ALineThatKeepsWakingAPauseWhileTheCallerStaysDoesNotSpinIt) {
  PipeLine line;
  line.hang_up();  // POLLERR for good
  CountingWatch watch(line.fds[1], [] { return true; });
  MonotonicClock clock;
  const auto start = steady_clock::now();
  EXPECT_TRUE(clock.watched_pause_ms(300, watch));
  EXPECT_GE(steady_clock::now() - start, milliseconds(300));
  EXPECT_LE(watch.asked, 10);
}

}  // namespace
}  // namespace vorlix::base
