#include "common/shutdown.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/system_log.h"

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

SavedTerminal g_line;
SavedTerminal g_operator_settings;
std::atomic<int> g_operator_fd{-1};
volatile sig_atomic_t g_hangup = 0;
std::atomic<bool> g_restored{false};
// Taken by whichever end writes the run's log line first: the program's
// main path or a signal's handler. The other one writes none.
std::atomic<bool> g_log_taken{false};

constexpr std::size_t kContextMax = 700;
// Two buffers: the one not in use is written, then made current.
std::array<std::array<char, kContextMax>, 2> g_context{};
std::array<std::size_t, 2> g_context_size{};
std::atomic<int> g_context_current{0};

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
int g_rt_min = 0;
int g_rt_max = -1;
bool g_hangup_ignored = false;  // SIGHUP came ignored: only a line's hangup
bool g_installed = false;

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

// What the descriptor takes now, without waiting: a terminal with room
// for output (POLLOUT) takes a few bytes at once, whether the descriptor is
// blocking or not; one that is held (XOFF) or full gets nothing.
void write_without_waiting(int fd, std::string_view bytes) {
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

[[noreturn]] void end_by(int sig) {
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
  end_by_default_action(sig);
}

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGHUP && (g_line.fd.load() >= 0 || g_hangup_ignored)) {
    // The caller hung up: the line reports a lost carrier. (Without a
    // line, an ignored SIGHUP stays ignored.)
    if (g_line.fd.load() >= 0) g_hangup = 1;
    errno = saved_errno;
    return;
  }
  if (g_log_taken.exchange(true)) {
    // The run is writing its last log line and ends as that line says.
    errno = saved_errno;
    return;
  }
  end_by(sig);
}

// Installs the handler on sig unless it came ignored (SIGHUP is always
// caught, for the hangup of a line); adds it to caught when installed.
void catch_signal(int sig, const struct sigaction& on, sigset_t& caught) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return;  // not a signal this system has
  const bool ignored = old.sa_handler == SIG_IGN;
  if (ignored && sig != SIGHUP) return;
  if (sig == SIGHUP) g_hangup_ignored = ignored;
  if (::sigaction(sig, &on, nullptr) == 0) sigaddset(&caught, sig);
}

}  // namespace

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  g_rt_min = SIGRTMIN;
  g_rt_max = SIGRTMAX;
  struct sigaction on {};
  on.sa_handler = on_ending_signal;
  // One end at a time: the other ending signals wait while a handler runs.
  sigemptyset(&on.sa_mask);
  for (const NamedSignal& s : kEndingSignals) sigaddset(&on.sa_mask, s.number);
  for (int sig = g_rt_min; sig <= g_rt_max; ++sig) sigaddset(&on.sa_mask, sig);
  on.sa_flags = 0;  // no SA_RESTART: a blocked call returns to its loop
  sigset_t caught{};
  sigemptyset(&caught);
  for (const NamedSignal& s : kEndingSignals) catch_signal(s.number, on, caught);
  for (int sig = g_rt_min; sig <= g_rt_max; ++sig) catch_signal(sig, on, caught);
  // A signal the host left blocked is taken all the same (one already
  // pending, such as an alarm that went off before the exec, ends the
  // door now).
  (void)::sigprocmask(SIG_UNBLOCK, &caught, nullptr);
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

void operator_terminal(int fd) {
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
  return !g_log_taken.exchange(true);
}

void restore() {
  if (g_restored.exchange(true)) return;
  put_back(g_line);
  put_back(g_operator_settings);
  const int fd = g_operator_fd.exchange(-1);
  if (fd >= 0) write_without_waiting(fd, kOperatorReset);
}

void end_by_default_action(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  (void)::sigaction(sig, &dfl, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)::raise(sig);
  ::_exit(128 + sig);  // only if the default action did not end the process
}

}  // namespace vorlix::shutdown
