#include "os/win32/common/signal_chain.h"

#include <array>
#include <atomic>

namespace vorlix::signal_chain {

namespace {

// Constant-initialised: there before any code runs, and never destroyed
// while a handler could still read them. A cleanup's slot is written before
// the count that makes it visible.
constinit std::array<std::atomic<Cleanup>, kMaxCleanups> g_cleanups{};
constinit std::atomic<std::size_t> g_cleanup_count{0};
constinit std::atomic<bool> g_caught{false};
constinit std::atomic<bool> g_end_taken{false};
// Shared by the makers of temporary files, taken whole by the handler.
SRWLOCK g_listing = SRWLOCK_INIT;

// How long the main path waits for a handler's end before it goes on: far
// more than a handler takes, which never waits for long.
constexpr DWORD kHandlerEndMs = 10'000;

bool in_services_session() {
  DWORD session = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &session) != 0 && session == 0;
}

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    case CTRL_LOGOFF_EVENT:
      if (in_services_session()) return TRUE;
      break;
    default:
      return FALSE;
  }
  if (g_end_taken.exchange(true)) {
    // Another end is under way and ends the process; returning would let
    // the system end it first, for a closed console.
    for (;;) Sleep(INFINITE);
  }
  AcquireSRWLockExclusive(&g_listing);
  for (std::size_t i = g_cleanup_count.load(); i > 0; --i) {
    const Cleanup fn = g_cleanups[i - 1].load();
    if (fn != nullptr) fn(event);
  }
  ExitProcess(kEndedByEvent);
}

}  // namespace

bool add_cleanup(Cleanup fn) {
  const std::size_t n = g_cleanup_count.load();
  for (std::size_t i = 0; i < n; ++i)
    if (g_cleanups[i].load() == fn) return true;
  if (n == kMaxCleanups) return false;
  g_cleanups[n].store(fn);
  g_cleanup_count.store(n + 1);
  return true;
}

void catch_events() {
  if (g_caught.exchange(true)) return;
  (void)SetConsoleCtrlHandler(&on_console_event, TRUE);
}

bool claim_end() {
  if (!g_end_taken.exchange(true)) return true;
  // A handler has the end: it ends the process in a moment.
  for (DWORD waited = 0; waited < kHandlerEndMs; waited += 10) Sleep(10);
  return false;
}

std::string_view signal_name_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "SIGINT";
    case CTRL_BREAK_EVENT:
      return "SIGBREAK";
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
      return "SIGHUP";
    default:  // CTRL_SHUTDOWN_EVENT
      return "SIGTERM";
  }
}

SignalsHeld::SignalsHeld() {
  AcquireSRWLockShared(&g_listing);
}

SignalsHeld::~SignalsHeld() {
  ReleaseSRWLockShared(&g_listing);
}

}  // namespace vorlix::signal_chain
