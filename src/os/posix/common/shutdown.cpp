#include "os/posix/common/shutdown.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "common/fixed_text.h"
#include "common/system_io.h"
#include "common/system_log.h"
#include "os/posix/common/signal_chain.h"

namespace vorlix::shutdown {

namespace {

// A descriptor and the settings to put back on it. fd is published last
// (and withdrawn first), so a handler that sees fd >= 0 sees settings that
// are whole.
struct SavedTerminal {
  termios settings{};
  bool has_settings = false;
  std::atomic<int> fd{-1};
};

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler reaches nothing but globals.
SavedTerminal g_line;
SavedTerminal g_operator_settings;
std::atomic<int> g_operator_fd{-1};
volatile sig_atomic_t g_hangup = 0;
std::atomic<bool> g_restored{false};

constexpr std::size_t kContextMax = 700;
// Two buffers: the one not in use is written, then made current.
std::array<std::array<char, kContextMax>, 2> g_context{};
std::array<std::size_t, 2> g_context_size{};
std::atomic<int> g_context_current{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

struct NamedSignal {
  int number;
  std::string_view name;
};

// Every signal whose default action ends the process, but SIGPIPE (which
// the program ignores, so that a broken line is an error) and the faults
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS: a bug, left
// to the default action and to the sanitizers). The real-time signals
// come on top of these.
constexpr std::array<NamedSignal, 14> kEndingSignals = {{
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGQUIT, "SIGQUIT"},
    {SIGHUP, "SIGHUP"},
    {SIGALRM, "SIGALRM"},
    {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},
    {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"},
    {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"},
    {SIGPOLL, "SIGPOLL"},
    {SIGPWR, "SIGPWR"},
    {SIGSTKFLT, "SIGSTKFLT"},
}};

// The real-time signals the C library leaves to programs, read once when
// the handlers are installed (SIGRTMIN is a function call).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the handler
// reads the range too.
int g_rt_min = 0;
int g_rt_max = -1;
bool g_installed = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
// More than Linux has (SIGRTMIN to SIGRTMAX are 31 or 33 signals).
constexpr std::size_t kMaxRealTime = 40;

// Normal colours, a visible cursor, and the whole screen as scrolling
// region again (saved and restored around it, since resetting the region
// homes the cursor). It begins with ESC, which ends any sequence that the
// terminal may have been left in the middle of.
constexpr std::string_view kOperatorReset =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

// The signal's name as kill -l gives it (SIGRTMIN+n up to half the
// real-time range, SIGRTMAX-n above it).
void add_signal_name(FixedText& text, int sig) {
  for (const NamedSignal& s : kEndingSignals) {
    if (s.number == sig) {
      text.add(s.name);
      return;
    }
  }
  if (sig >= g_rt_min && sig <= g_rt_max) {
    const int up = sig - g_rt_min;
    const int down = g_rt_max - sig;
    if (up <= (g_rt_max - g_rt_min) / 2) {
      text.add("SIGRTMIN");
      if (up > 0) text.add('+').add_number(up);
    } else {
      text.add("SIGRTMAX");
      if (down > 0) text.add('-').add_number(down);
    }
    return;
  }
  text.add("signal ").add_number(sig);
}

void put_back(SavedTerminal& t) {
  const int fd = t.fd.exchange(-1);
  if (fd >= 0 && t.has_settings) (void)::tcsetattr(fd, TCSANOW, &t.settings);
}

// The door's cleanup on the signal chain: what the record holds put back,
// the log line of an end by signal, and no core file.
void end_of_door(int sig) {
  restore();
  std::array<char, 1024> buffer{};
  FixedText text(buffer.data(), buffer.size());
  const int current = g_context_current.load();
  text.add("ended by signal ");
  add_signal_name(text, sig);
  const auto context = std::string_view(g_context[static_cast<std::size_t>(current)].data(),
                                        g_context_size[static_cast<std::size_t>(current)]);
  if (!context.empty()) text.add("; ").add(context);
  (void)log_line(LogSeverity::notice, text.view());

  // No core file, whatever the signal's default action (SIGQUIT, SIGXCPU,
  // SIGXFSZ would write one): the end was asked for, not a fault.
  const rlimit none{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &none);
}

// The door's filter on the chain: a SIGHUP while the caller's line is
// watched is the caller hanging up, and the line reports a lost carrier.
// Without a line, a SIGHUP that came ignored stays ignored.
bool only_a_hangup(int sig) {
  if (sig != SIGHUP) return false;
  if (g_line.fd.load() >= 0) {
    g_hangup = 1;
    return true;
  }
  return signal_chain::came_ignored(SIGHUP);
}

}  // namespace

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  g_rt_min = SIGRTMIN;
  g_rt_max = SIGRTMAX;
  // A door started in the background of its operator's terminal, where
  // `stty tostop` stops background writers, writes to it as though in the
  // foreground and is never stopped by it: SIGTTOU ignored lets the writes
  // and the settings through. A read from it gives EIO instead of SIGTTIN.
  (void)::signal(SIGTTOU, SIG_IGN);
  (void)::signal(SIGTTIN, SIG_IGN);

  std::array<int, kEndingSignals.size() + kMaxRealTime> signals{};
  std::size_t n = 0;
  for (const NamedSignal& s : kEndingSignals) signals[n++] = s.number;
  for (int sig = g_rt_min; sig <= g_rt_max && n < signals.size(); ++sig) signals[n++] = sig;
  (void)signal_chain::add_cleanup(&end_of_door);
  signal_chain::set_filter(&only_a_hangup);
  // SIGHUP is caught even when it came ignored, for the hangup of a line;
  // and a signal the host left blocked is taken all the same (one already
  // pending, such as an alarm that went off before the exec, ends the door
  // now).
  signal_chain::catch_signals(std::span<const int>(signals.data(), n),
                              {.even_if_ignored = SIGHUP, .unblock = true});
}

void watch_caller_line(int fd, const termios* restore_settings) {
  g_line.fd.store(-1);
  g_line.has_settings = restore_settings != nullptr;
  if (restore_settings != nullptr) g_line.settings = *restore_settings;
  g_hangup = 0;
  g_line.fd.store(fd);
}

void forget_caller_line() {
  g_line.fd.store(-1);
}

bool hangup_seen() {
  return g_hangup != 0;
}

void clear_hangup() {
  g_hangup = 0;
}

void operator_terminal(os::Handle fd) {
  g_operator_fd.store(fd);
}

void operator_settings_changed(int fd, const termios& saved) {
  g_operator_settings.fd.store(-1);
  g_operator_settings.settings = saved;
  g_operator_settings.has_settings = true;
  g_operator_settings.fd.store(fd);
}

void operator_settings_restored() {
  g_operator_settings.fd.store(-1);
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
  if (g_restored.exchange(true)) return;
  put_back(g_line);
  put_back(g_operator_settings);
  const int fd = g_operator_fd.exchange(-1);
  if (fd >= 0) write_now(fd, kOperatorReset);
}

}  // namespace vorlix::shutdown
