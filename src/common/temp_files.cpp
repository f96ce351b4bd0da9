#include "common/temp_files.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/shutdown.h"

namespace vorlix {

namespace {

constexpr std::array kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// A slot's states: free, taken by a lister that is writing the path, and
// listed (the path complete, for the handler to remove).
enum SlotState : int { kFree, kTaken, kListed };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];  // NUL-terminated once listed
};

// A handler may read a slot's state at any moment, so it must never need a
// lock.
static_assert(std::atomic<int>::is_always_lock_free);

// Constant-initialised: there before any code runs, and never destroyed
// while a handler could still walk it.
constinit std::array<Slot, kTempFileSlots> slots{};

sigset_t removing_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

extern "C" void remove_and_end(int sig) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kListed) (void)::unlink(slot.path);
  }
  // Then the end the signal would have brought without this handler.
  shutdown::end_by_default_action(sig);
}

}  // namespace

bool TempFileListing::list(const char* path) {
  withdraw();
  // The absolute path, so that a later change of folder cannot make the
  // handler remove another file.
  std::array<char, PATH_MAX> full{};
  std::size_t length = 0;
  if (path[0] != '/') {
    if (::getcwd(full.data(), full.size()) == nullptr) return false;
    length = std::strlen(full.data());
    if (full[length - 1] != '/') full[length++] = '/';  // "/" ends in one already
  }
  const std::size_t rest = std::strlen(path);
  if (rest >= full.size() - length) return false;
  std::memcpy(full.data() + length, path, rest + 1);

  for (std::size_t i = 0; i < slots.size(); ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire))
      continue;
    std::memcpy(slots[i].path, full.data(), length + rest + 1);
    slots[i].state.store(kListed, std::memory_order_release);
    slot_ = static_cast<int>(i);
    return true;
  }
  return false;
}

void TempFileListing::withdraw() {
  if (slot_ < 0) return;
  slots[static_cast<std::size_t>(slot_)].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

TempFileSignalsHeld::TempFileSignalsHeld() {
  const sigset_t set = removing_signals();
  (void)::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

TempFileSignalsHeld::~TempFileSignalsHeld() {
  const int saved = errno;
  (void)::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  errno = saved;
}

void remove_temp_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  // No other of them may interrupt the walk.
  action.sa_mask = removing_signals();
  for (const int sig : kSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // Ignored by the parent's wish (nohup), or handled already: left alone.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    (void)::sigaction(sig, &action, nullptr);
  }
}

}  // namespace vorlix
