#include "os/win32/doorlink/line_io.h"

#include <winsock2.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>

#include "doorlink/line_device.h"
#include "os/win32/common/errors.h"

namespace vorlix::doorlink {

namespace {

using Clock = std::chrono::steady_clock;

// The most one call hands over: the calls count in a DWORD.
constexpr std::size_t kMostAtOnce = std::numeric_limits<DWORD>::max() / 2;

// The modes of FILE_MODE_INFORMATION that make every call on the handle
// synchronous.
constexpr ULONG kSynchronousModes = 0x10 | 0x20;  // FILE_SYNCHRONOUS_IO_ALERT, _NONALERT

// The time left before the line counts as stalled, at least 1 ms while any
// is left; zero or less when it is up.
std::chrono::milliseconds time_left(Clock::time_point since, std::chrono::milliseconds limit) {
  return std::chrono::ceil<std::chrono::milliseconds>(limit - (Clock::now() - since));
}

DWORD call_size(std::size_t n) {
  return static_cast<DWORD>(std::min(n, kMostAtOnce));
}

// One overlapped write under way.
class PendingWrite {
 public:
  PendingWrite(HANDLE line, HANDLE done) : line_(line) { o_.hEvent = done; }

  // Starts the write: true when it completed or is under way; false with
  // the system's error otherwise.
  bool start(std::string_view bytes, DWORD& error) {
    const BOOL ok = WriteFile(line_, bytes.data(), call_size(bytes.size()), nullptr, &o_);
    error = ok ? 0 : GetLastError();
    return ok || error == ERROR_IO_PENDING;
  }

  // The bytes it wrote, once it has ended (wait: until it has); false with
  // the system's error when it failed or is still under way.
  bool result(bool wait, DWORD& sent, DWORD& error) {
    sent = 0;
    const BOOL ok = GetOverlappedResult(line_, &o_, &sent, wait);
    error = ok ? 0 : GetLastError();
    return ok != 0;
  }

  // Ends it at once; what it had sent by then counts.
  DWORD cancel() {
    (void)CancelIoEx(line_, &o_);
    DWORD sent = 0;
    DWORD error = 0;
    (void)result(true, sent, error);
    return sent;
  }

 private:
  HANDLE line_;
  OVERLAPPED o_{};
};

}  // namespace

bool is_overlapped_handle(HANDLE h) {
  IO_STATUS_BLOCK status{};
  FILE_MODE_INFORMATION mode{};
  if (!NT_SUCCESS(NtQueryInformationFile(h, &status, &mode, sizeof mode, FileModeInformation)))
    return false;
  return (mode.Mode & kSynchronousModes) == 0;
}

LineWriter::LineWriter(const LineHandle& line) : line_(line) {
  if (line_.io == LineHandle::Io::overlapped) done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (line_.io == LineHandle::Io::synchronous) dog_ = std::make_unique<Watchdog>();
}

LineWriter::~LineWriter() {
  if (done_ != nullptr) CloseHandle(done_);
}

int LineWriter::write_all(std::string_view bytes, WriteWatch& watch) {
  switch (line_.io) {
    case LineHandle::Io::overlapped:
      return done_ != nullptr ? write_overlapped(bytes, watch) : ENOMEM;
    case LineHandle::Io::socket:
      return write_socket(bytes, watch);
    case LineHandle::Io::synchronous:
      break;
  }
  return write_synchronous(bytes, watch);
}

int LineWriter::write_overlapped(std::string_view bytes, WriteWatch& watch) {
  // When the line last took a byte, or began to make the write wait: read
  // from the clock only once a write does not go through at once.
  std::optional<Clock::time_point> since;
  while (!bytes.empty()) {
    PendingWrite write(line_.handle, done_);
    DWORD error = 0;
    if (!write.start(bytes, error)) return win32::errno_of(error);
    DWORD sent = 0;
    HANDLE hangup = watch.hangup_event();
    for (;;) {
      if (write.result(false, sent, error)) break;
      if (error != ERROR_IO_INCOMPLETE) return win32::errno_of(error);
      if (!since) since = Clock::now();
      const auto left = time_left(*since, line_.stall_limit);
      if (left.count() <= 0) {
        sent = write.cancel();
        if (sent == 0) return kLineStalled;
        break;
      }
      const HANDLE events[2] = {done_, hangup};
      const DWORD wait = static_cast<DWORD>(std::min(left, kAskInterval).count());
      const DWORD woken = WaitForMultipleObjects(hangup != nullptr ? 2 : 1, events, FALSE, wait);
      if (woken == WAIT_OBJECT_0) continue;  // the write has ended: its result tells
      if (woken == WAIT_FAILED) hangup = nullptr;
      if (watch.caller_gone()) {
        (void)write.cancel();
        return kCarrierLost;
      }
      // An event that stays signalled while the caller stays would wake
      // every wait: from now on this write only asks.
      if (hangup != nullptr && WaitForSingleObject(hangup, 0) == WAIT_OBJECT_0) hangup = nullptr;
    }
    if (sent > 0) {
      bytes.remove_prefix(sent);
      since.reset();
    } else if (!since) {
      since = Clock::now();  // a write that took nothing (a port's own write time-out)
    } else if (time_left(*since, line_.stall_limit).count() <= 0) {
      return kLineStalled;
    }
  }
  return 0;
}

int LineWriter::write_socket(std::string_view bytes, WriteWatch& watch) {
  const auto s = reinterpret_cast<SOCKET>(line_.handle);
  std::optional<Clock::time_point> since;
  while (!bytes.empty()) {
    const int n =
        ::send(s, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)), 0);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      since.reset();
      continue;
    }
    const int error = WSAGetLastError();
    if (n == 0 || error != WSAEWOULDBLOCK)
      return n == 0 ? EIO : win32::errno_of(static_cast<DWORD>(error));
    // No room: wait for some, at most until the line counts as stalled.
    if (!since) since = Clock::now();
    const auto left = time_left(*since, line_.stall_limit);
    if (left.count() <= 0) return kLineStalled;
    const HANDLE event = watch.hangup_event();
    const DWORD wait = static_cast<DWORD>(std::min(left, kAskInterval).count());
    if (event == nullptr) {
      Sleep(wait);
    } else if (WaitForSingleObject(event, wait) == WAIT_OBJECT_0) {
      // Room, a hang-up or the caller's input: the line tells which. The
      // event is the door's own: once the line has taken its news, it is
      // set back, so that it never wakes a wait for nothing.
      (void)ResetEvent(event);
    }
    if (watch.caller_gone()) return kCarrierLost;
  }
  return 0;
}

int LineWriter::write_synchronous(std::string_view bytes, WriteWatch& watch) {
  auto since = Clock::now();
  while (!bytes.empty()) {
    const auto left = time_left(since, line_.stall_limit);
    if (left.count() <= 0) return kLineStalled;
    (void)dog_->arm(left);
    DWORD sent = 0;
    const BOOL ok = WriteFile(line_.handle, bytes.data(), call_size(bytes.size()), &sent, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    dog_->disarm();
    if (sent > 0) {
      bytes.remove_prefix(sent);
      since = Clock::now();
    }
    // Cancelled by the watchdog at the limit (the loop's next turn says
    // so), or a port's own write time-out, after which the caller may be
    // found gone.
    if (ok || error == ERROR_OPERATION_ABORTED) {
      if (sent == 0 && watch.caller_gone()) return kCarrierLost;
      continue;
    }
    return win32::errno_of(error);
  }
  return 0;
}

}  // namespace vorlix::doorlink
