#include "common/temp_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "common/signal_chain.h"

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

// The list's cleanup on the signal chain; the chain then ends the program
// as the signal would have without a handler.
void remove_listed(int /*sig*/) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kListed) (void)::unlink(slot.path);
  }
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

void remove_temp_files_on_signals() {
  (void)signal_chain::add_cleanup(&remove_listed);
  signal_chain::catch_signals(kSignals);
}

}  // namespace vorlix
