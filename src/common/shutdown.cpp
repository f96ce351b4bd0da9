#include "common/shutdown.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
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

constexpr std::size_t kContextMax = 700;
// Two buffers: the one not in use is written, then made current.
std::array<std::array<char, kContextMax>, 2> g_context{};
std::array<std::size_t, 2> g_context_size{};
std::atomic<int> g_context_current{0};

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
std::array<bool, 4> g_inherited_ignore{};
bool g_installed = false;

// Normal colours, a visible cursor, and the whole screen as scrolling
// region again (saved and restored around it, since resetting the region
// homes the cursor).
constexpr std::string_view kOperatorReset =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

std::string_view signal_name(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

int slot_of(int sig) {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (kEndingSignals[i] == sig) return static_cast<int>(i);
  return -1;
}

void put_back(SavedTerminal& t) {
  const int fd = t.fd.exchange(-1);
  if (fd >= 0 && t.has_settings) (void)::tcsetattr(fd, TCSANOW, &t.settings);
}

void write_quietly(int fd, std::string_view bytes) {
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
  text.add("ended by signal ").add(signal_name(sig));
  const auto context = std::string_view(g_context[static_cast<std::size_t>(current)].data(),
                                        g_context_size[static_cast<std::size_t>(current)]);
  if (!context.empty()) text.add("; ").add(context);
  (void)log_line(LogSeverity::notice, text.view());

  if (sig == SIGQUIT) {
    const rlimit none{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
  }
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

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGHUP && g_line.fd.load() >= 0) {
    g_hangup = 1;  // the caller hung up: the line reports a lost carrier
    errno = saved_errno;
    return;
  }
  const int slot = slot_of(sig);
  if (slot >= 0 && g_inherited_ignore[static_cast<std::size_t>(slot)]) {
    errno = saved_errno;
    return;
  }
  end_by(sig);
}

}  // namespace

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  struct sigaction on {};
  on.sa_handler = on_ending_signal;
  // One end at a time: the other ending signals wait while a handler runs.
  sigemptyset(&on.sa_mask);
  for (const int sig : kEndingSignals) sigaddset(&on.sa_mask, sig);
  on.sa_flags = 0;  // no SA_RESTART: a blocked call returns to its loop
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction old {};
    if (::sigaction(kEndingSignals[i], &on, &old) == 0)
      g_inherited_ignore[i] = old.sa_handler == SIG_IGN;
  }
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

void restore() {
  if (g_restored.exchange(true)) return;
  put_back(g_line);
  put_back(g_operator_settings);
  const int fd = g_operator_fd.exchange(-1);
  if (fd >= 0) write_quietly(fd, kOperatorReset);
}

}  // namespace vorlix::shutdown
