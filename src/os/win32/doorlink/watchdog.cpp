#include "os/win32/doorlink/watchdog.h"

#include <algorithm>

namespace vorlix::doorlink {

namespace {

constexpr std::chrono::milliseconds kRepeat{100};

// A relative due time for SetThreadpoolTimer: negative, in 100 ns units.
FILETIME due_in(std::chrono::milliseconds after) {
  const auto ticks = -static_cast<LONGLONG>(std::max<std::int64_t>(after.count(), 1)) * 10'000;
  ULARGE_INTEGER as_unsigned{};
  as_unsigned.QuadPart = static_cast<ULONGLONG>(ticks);
  return {as_unsigned.LowPart, as_unsigned.HighPart};
}

}  // namespace

Watchdog::Watchdog() : timer_(CreateThreadpoolTimer(&Watchdog::fire, this, nullptr)) {}

Watchdog::~Watchdog() {
  disarm();
  if (timer_ != nullptr) CloseThreadpoolTimer(timer_);
  if (thread_ != nullptr) CloseHandle(thread_);
}

void CALLBACK Watchdog::fire(PTP_CALLBACK_INSTANCE /*instance*/, void* self, PTP_TIMER /*timer*/) {
  (void)CancelSynchronousIo(static_cast<Watchdog*>(self)->thread_);
}

bool Watchdog::arm(std::chrono::milliseconds after) {
  if (timer_ == nullptr) return false;
  disarm();
  if (thread_ == nullptr || thread_id_ != GetCurrentThreadId()) {
    if (thread_ != nullptr) CloseHandle(thread_);
    thread_ = nullptr;
    // GetCurrentThread() names whichever thread uses it: the timer's
    // callback needs the writer's own.
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, 0,
                        FALSE, DUPLICATE_SAME_ACCESS) == 0) {
      thread_ = nullptr;
      return false;
    }
    thread_id_ = GetCurrentThreadId();
  }
  FILETIME due = due_in(after);
  SetThreadpoolTimer(timer_, &due, static_cast<DWORD>(kRepeat.count()), 0);
  armed_ = true;
  return true;
}

void Watchdog::disarm() {
  if (!armed_) return;
  SetThreadpoolTimer(timer_, nullptr, 0, 0);
  WaitForThreadpoolTimerCallbacks(timer_, TRUE);
  armed_ = false;
}

}  // namespace vorlix::doorlink
