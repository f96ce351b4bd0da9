#include "os/posix/common/signal_chain.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace vorlix::signal_chain {

namespace {

// The signals 1 to 64 (Linux's _NSIG - 1) as the bits 0 to 63: sets that a
// handler reads in one atomic load.
using SignalBits = std::uint64_t;
constexpr int kLastSignal = 64;

constexpr SignalBits bit_of(int sig) {
  return sig >= 1 && sig <= kLastSignal ? SignalBits{1} << (sig - 1) : 0;
}

sigset_t set_of(SignalBits bits) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = 1; sig <= kLastSignal; ++sig)
    if ((bits & bit_of(sig)) != 0) sigaddset(&set, sig);
  return set;
}

// A handler reads these at any moment: none may need a lock.
static_assert(std::atomic<SignalBits>::is_always_lock_free);
static_assert(std::atomic<Cleanup>::is_always_lock_free);

// Constant-initialised: there before any code runs, and never destroyed
// while a handler could still read them. A cleanup's slot is written before
// the count that makes it visible.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the
// handler reaches nothing but globals.
constinit std::array<std::atomic<Cleanup>, kMaxCleanups> g_cleanups{};
constinit std::atomic<std::size_t> g_cleanup_count{0};
constinit std::atomic<Filter> g_filter{nullptr};
constinit std::atomic<SignalBits> g_caught{0};
constinit std::atomic<SignalBits> g_came_ignored{0};
constinit std::atomic<bool> g_end_taken{false};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  const Filter filter = g_filter.load();
  if ((filter != nullptr && filter(sig)) || g_end_taken.exchange(true)) {
    errno = saved_errno;
    return;
  }
  for (std::size_t i = g_cleanup_count.load(); i > 0; --i) {
    const Cleanup fn = g_cleanups[i - 1].load();
    if (fn != nullptr) fn(sig);
  }
  end_by_default_action(sig);
}

// A handler that is neither a default action, nor ignoring, nor ours.
bool is_someone_elses(const struct sigaction& was) {
  if ((was.sa_flags & SA_SIGINFO) != 0) return true;
  return was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN &&
         was.sa_handler != on_ending_signal;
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

void set_filter(Filter fn) {
  g_filter.store(fn);
}

void catch_signals(std::span<const int> signals, const CatchRules& rules) {
  SignalBits asked = 0;
  for (const int sig : signals) asked |= bit_of(sig);
  struct sigaction on {};
  on.sa_handler = on_ending_signal;
  // One end at a time: every signal the chain catches waits while the
  // handler runs.
  on.sa_mask = set_of(g_caught.load() | asked);
  on.sa_flags = 0;  // no SA_RESTART: a blocked call returns to its loop, which decides

  // Held while the handlers change: a signal that came ignored, and whose
  // disposition goes back to ignoring, is then dropped if it came meanwhile
  // (as it would have been), and none finds the handler half installed.
  const sigset_t hold = set_of(asked);
  sigset_t mask;
  (void)::pthread_sigmask(SIG_BLOCK, &hold, &mask);
  SignalBits caught = 0;
  SignalBits ignored = 0;
  for (const int sig : signals) {
    if (bit_of(sig) == 0) continue;
    // The old disposition comes back from the same call that sets the new
    // one; it is put back in the rare case that it must stay.
    struct sigaction was {};
    if (::sigaction(sig, &on, &was) != 0) continue;  // not a signal this system lets us catch
    const bool someone_elses = is_someone_elses(was);
    const bool was_ignored = !someone_elses && was.sa_handler == SIG_IGN;
    if (was_ignored) ignored |= bit_of(sig);
    if (someone_elses || (was_ignored && sig != rules.even_if_ignored)) {
      (void)::sigaction(sig, &was, nullptr);
      continue;
    }
    caught |= bit_of(sig);
  }
  g_came_ignored.fetch_or(ignored);
  g_caught.fetch_or(caught);
  // The mask as it was before, less the signals caught when they are to be
  // taken even where the parent blocked them.
  if (rules.unblock) {
    for (int sig = 1; sig <= kLastSignal; ++sig)
      if ((caught & bit_of(sig)) != 0) sigdelset(&mask, sig);
  }
  (void)::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

bool came_ignored(int sig) {
  return (g_came_ignored.load() & bit_of(sig)) != 0;
}

bool catches(int sig) {
  return (g_caught.load() & bit_of(sig)) != 0;
}

bool claim_end() {
  if (const SignalBits caught = g_caught.load(); caught != 0) {
    const sigset_t held = set_of(caught);
    (void)::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  }
  return !g_end_taken.exchange(true);
}

SignalsHeld::SignalsHeld() {
  const SignalBits caught = g_caught.load();
  if (caught == 0) return;  // no handler that a signal in between could run
  const sigset_t set = set_of(caught);
  held_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
}

SignalsHeld::~SignalsHeld() {
  if (!held_) return;
  const int saved = errno;
  (void)::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  errno = saved;
}

void end_by_default_action(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  (void)::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  (void)::raise(sig);
  ::_exit(128 + sig);  // only if the default action did not end the process
}

}  // namespace vorlix::signal_chain
