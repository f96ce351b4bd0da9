// Ending the calling thread's synchronous I/O after a time: the limit of
// the line's writes on a handle that was not opened for overlapped I/O (a
// host's anonymous pipe, a console, a serial port it opened so), which
// the door can neither reopen nor change (internal to doorlink).
//
// A timer of the thread pool cancels the thread's synchronous call
// (CancelSynchronousIo) once the time is up, and again every 100 ms until
// the watchdog is disarmed, so that a call that began just after the first
// cancel ends too. Disarming waits for a cancel in flight, so none reaches
// a later call.
#pragma once

#include <windows.h>

#include <chrono>

namespace vorlix::doorlink {

class Watchdog {
 public:
  Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

  // The calling thread's synchronous calls end from `after` on. False
  // when no timer could be set: the call then waits as long as it waits.
  bool arm(std::chrono::milliseconds after);
  void disarm();

 private:
  static void CALLBACK fire(PTP_CALLBACK_INSTANCE instance, void* self, PTP_TIMER timer);

  PTP_TIMER timer_ = nullptr;
  HANDLE thread_ = nullptr;  // the thread whose call is cancelled (a real handle of it)
  DWORD thread_id_ = 0;
  bool armed_ = false;
};

}  // namespace vorlix::doorlink
