#include "os/posix/doorlink/watchdog.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vorlix::doorlink {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kRepeat{100};

extern "C" void on_watchdog(int /*signal*/) {}  // only to interrupt the call

bool sigurg_caught() {
  static const bool caught = [] {
    struct sigaction on {};
    on.sa_handler = on_watchdog;
    sigemptyset(&on.sa_mask);
    on.sa_flags = 0;  // no SA_RESTART
    return ::sigaction(SIGURG, &on, nullptr) == 0;
  }();
  return caught;
}

// Every time, not once: the mask may have changed since (a child process,
// a test).
void unblock_sigurg_here() {
  sigset_t urg;
  sigemptyset(&urg);
  sigaddset(&urg, SIGURG);
  (void)::pthread_sigmask(SIG_UNBLOCK, &urg, nullptr);
}

timespec as_timespec(std::chrono::milliseconds ms) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ms.count() / 1000);
  t.tv_nsec = static_cast<long>(ms.count() % 1000) * 1'000'000L;
  return t;
}

// The calling thread's timer, sending SIGURG to that thread alone; made on
// first use, deleted when the thread ends.
class ThreadTimer {
 public:
  ThreadTimer() { make(); }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  ~ThreadTimer() {
    if (made_) (void)::timer_delete(id_);
  }
  bool arm(std::chrono::milliseconds after) {
    itimerspec when{};
    when.it_value = as_timespec(std::max(after, std::chrono::milliseconds(1)));
    when.it_interval = as_timespec(kRepeat);
    if (made_ && ::timer_settime(id_, 0, &when, nullptr) == 0) return true;
    // None yet, or gone (a child process inherits no timers): made anew.
    return make() && ::timer_settime(id_, 0, &when, nullptr) == 0;
  }
  void disarm() {
    const itimerspec off{};
    (void)::timer_settime(id_, 0, &off, nullptr);
  }

 private:
  bool make() {
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGURG;
    ev._sigev_un._tid = ::gettid();
    made_ = ::timer_create(CLOCK_MONOTONIC, &ev, &id_) == 0;
    return made_;
  }

  timer_t id_{};
  bool made_ = false;
};

ThreadTimer& thread_timer() {
  thread_local ThreadTimer timer;
  return timer;
}

}  // namespace

// The helper thread: sends SIGURG to every armed thread whose time is up,
// and again every kRepeat. Started on first use and kept for the life of
// the process (never destroyed, so that exit() finds nothing to tear down
// under it).
class WatchdogHelper {
 public:
  // Null when no thread could be started. A child process has no helper
  // thread of its own (fork copies none): it starts one.
  static WatchdogHelper* get() {
    static std::mutex guard;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one a process.
    static WatchdogHelper* helper = nullptr;
    static pid_t owner = 0;
    const std::lock_guard lock(guard);
    if (helper == nullptr || owner != ::getpid()) {
      helper = start();
      owner = ::getpid();
    }
    return helper;
  }

  void arm(Watchdog::Armed* a) {
    const std::lock_guard lock(mutex_);
    armed_.push_back(a);
    wake_.notify_one();
  }
  void disarm(Watchdog::Armed* a) {
    const std::lock_guard lock(mutex_);
    armed_.erase(std::remove(armed_.begin(), armed_.end(), a), armed_.end());
  }

 private:
  static WatchdogHelper* start() {
    auto* helper = new WatchdogHelper;
    // Every signal blocked in the helper, so that none meant for the
    // program's own threads is ever handled on it.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread{};
    const int made = ::pthread_create(&thread, nullptr, &WatchdogHelper::main, helper);
    (void)::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (made != 0) {
      delete helper;
      return nullptr;
    }
    (void)::pthread_detach(thread);
    return helper;
  }

  static void* main(void* self) {
    static_cast<WatchdogHelper*>(self)->run();
    return nullptr;
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (armed_.empty()) {
        wake_.wait(lock);
        continue;
      }
      Watchdog::Armed* next = *std::min_element(armed_.begin(), armed_.end(),
                                                [](auto* a, auto* b) { return a->next < b->next; });
      if (Clock::now() < next->next) {
        wake_.wait_until(lock, next->next);
        continue;
      }
      (void)::pthread_kill(next->thread, SIGURG);
      next->next = Clock::now() + kRepeat;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Watchdog::Armed*> armed_;
};

Watchdog::Watchdog(std::chrono::milliseconds after) {
  if (!sigurg_caught()) return;
  unblock_sigurg_here();
  timer_armed_ = thread_timer().arm(after);
  if (timer_armed_) return;
  helper_ = WatchdogHelper::get();
  if (helper_ == nullptr) return;
  armed_.thread = ::pthread_self();
  armed_.next = Clock::now() + after;
  helper_->arm(&armed_);
}

Watchdog::~Watchdog() {
  if (timer_armed_) thread_timer().disarm();
  if (helper_ != nullptr) helper_->disarm(&armed_);
}

}  // namespace vorlix::doorlink
