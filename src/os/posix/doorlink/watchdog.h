// Interrupting the calling thread's blocking system call after a time: the
// limit of the line's writes and drains on a descriptor that has to stay
// blocking (internal to doorlink).
//
// The signal
// ----------
//
// The call is interrupted by SIGURG, caught by an empty handler without
// SA_RESTART, so that it returns EINTR (or the count of the bytes it had
// written). SIGURG is used because its default action is to do nothing:
// every signal whose default ends the process ends the door (common/
// shutdown.h), and nothing else in the door uses SIGURG. It is unblocked in
// the calling thread whatever mask the host left.
//
// Timer or helper thread
// ----------------------
//
// The signal comes from a POSIX timer of the thread's own. Where no timer
// can be made (a timer reserves a queued signal, and a host may allow none:
// RLIMIT_SIGPENDING of 0), it comes from a helper thread started for this,
// with pthread_kill (a standard signal is delivered even when its details
// cannot be queued). Either way it comes again every 100 ms once the time is
// up, until the watchdog is disarmed, so that a call that began just after
// the first signal is interrupted too.
#pragma once

#include <pthread.h>

#include <chrono>

namespace vorlix::doorlink {

class WatchdogHelper;

class Watchdog {
 public:
  // Armed: the thread's blocking calls are interrupted from `after` on.
  explicit Watchdog(std::chrono::milliseconds after);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();  // disarmed

  // One armed watchdog as the helper thread sees it.
  struct Armed {
    pthread_t thread{};
    std::chrono::steady_clock::time_point next;  // when the next signal goes
  };

 private:
  bool timer_armed_ = false;
  WatchdogHelper* helper_ = nullptr;  // the helper thread it is armed with
  Armed armed_;
};

}  // namespace vorlix::doorlink
