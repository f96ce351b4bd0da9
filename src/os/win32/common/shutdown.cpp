// The end handlers on Windows: a cleanup on the console events' chain
// (signal_chain.h) that puts back what the record holds and writes the
// run's one log line.
#include "os/win32/common/shutdown.h"

#include <array>
#include <atomic>
#include <cstring>

#include "common/fixed_text.h"
#include "common/system_log.h"
#include "os/win32/common/caller_line.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/signal_chain.h"

namespace vorlix::shutdown {

namespace {

// A handle and the settings to put back on it. The handle is published last
// (and withdrawn first), so whoever sees it valid sees settings that are
// whole.
template <typename Settings>
struct Saved {
  Settings settings{};
  bool has_settings = false;
  std::atomic<os::Handle> handle{os::kNoHandle};

  void publish(os::Handle h, const Settings* s) {
    handle.store(os::kNoHandle);
    has_settings = s != nullptr;
    if (s != nullptr) settings = *s;
    handle.store(h);
  }
};

Saved<ConsoleSettings> g_console;
std::atomic<os::Handle> g_operator{os::kNoHandle};
std::atomic<ConsoleEnd> g_console_end{nullptr};

// restore() runs once; an end that comes while it runs waits for it.
SRWLOCK g_restoring = SRWLOCK_INIT;
bool g_restored = false;

constexpr std::size_t kContextMax = 700;
// Two buffers: the one not in use is written, then made current.
std::array<std::array<char, kContextMax>, 2> g_context{};
std::array<std::size_t, 2> g_context_size{};
std::atomic<int> g_context_current{0};

// The door's cleanup on the chain: what the record holds put back, and
// the log line of an end by an event.
void end_of_door(DWORD event) {
  restore();
  std::array<char, 1024> buffer{};
  FixedText text(buffer.data(), buffer.size());
  text.add("ended by signal ").add(signal_chain::signal_name_of(event));
  const auto current = static_cast<std::size_t>(g_context_current.load());
  const auto context = std::string_view(g_context[current].data(), g_context_size[current]);
  if (!context.empty()) text.add("; ").add(context);
  (void)log_line(LogSeverity::notice, text.view());
}

}  // namespace

void install_signal_handlers() {
  (void)signal_chain::add_cleanup(&end_of_door);
  signal_chain::catch_events();
}

void operator_terminal(os::Handle fd) {
  g_operator.store(fd);
}

void operator_console_changed(const ConsoleSettings& saved) {
  g_console.publish(saved.out, &saved);
}

void operator_console_restored() {
  g_console.handle.store(os::kNoHandle);
}

bool take_console_settings(ConsoleSettings& saved) {
  if (!os::is_valid(g_console.handle.exchange(os::kNoHandle))) return false;
  saved = g_console.settings;
  return true;
}

void set_console_end(ConsoleEnd fn) {
  g_console_end.store(fn);
}

void put_back_console(const ConsoleSettings& saved) {
  const HANDLE out = win32::as_handle(saved.out);
  (void)SetConsoleMode(out, saved.mode);
  if (saved.code_page != 0 && GetConsoleOutputCP() != saved.code_page)
    (void)SetConsoleOutputCP(saved.code_page);
}

void set_log_context(std::string_view text) {
  const int next = 1 - g_context_current.load();
  auto& buffer = g_context[static_cast<std::size_t>(next)];
  const std::size_t n = std::min(text.size(), buffer.size());
  std::memcpy(buffer.data(), text.data(), n);
  g_context_size[static_cast<std::size_t>(next)] = n;
  g_context_current.store(next);
}

bool take_log_line() {
  return signal_chain::claim_end();
}

void restore() {
  AcquireSRWLockExclusive(&g_restoring);
  if (!g_restored) {
    g_restored = true;
    // The caller's line first: its record is the line's own
    // (caller_line.h).
    restore_caller_line();
    const os::Handle reset_on = g_operator.exchange(os::kNoHandle);
    const os::Handle console = g_console.handle.exchange(os::kNoHandle);
    const ConsoleSettings* saved = os::is_valid(console) ? &g_console.settings : nullptr;
    if (const ConsoleEnd end = g_console_end.load(); end != nullptr) {
      end(reset_on, saved, kConsoleEndWaitMs);
    } else if (saved != nullptr) {
      put_back_console(*saved);
    }
  }
  ReleaseSRWLockExclusive(&g_restoring);
}

}  // namespace vorlix::shutdown
