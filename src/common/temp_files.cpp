// The list of temporary files; the handlers that remove them are the
// system's (src/os/posix/common/temp_files.cpp).
#include "common/temp_files.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "common/path_names.h"

namespace vorlix {

namespace {

// The longest path a slot holds, its zero byte included (PATH_MAX of
// Linux).
constexpr std::size_t kPathMax = 4096;

// A slot's states: free, taken by a lister that is writing the path, and
// listed (the path complete, for the handler to remove).
enum SlotState : int { kFree, kTaken, kListed };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathMax];  // NUL-terminated once listed
};

// A handler may read a slot's state at any moment, so it must never need a
// lock.
static_assert(std::atomic<int>::is_always_lock_free);

// Constant-initialised: there before any code runs, and never destroyed
// while a handler could still walk it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the handler walks it.
constinit std::array<Slot, kTempFileSlots> slots{};

}  // namespace

bool TempFileListing::list(const char* path) {
  withdraw();
  // The absolute path, so that a later change of folder cannot make the
  // handler remove another file.
  std::array<char, kPathMax> full{};
  std::size_t length = 0;
  if (!is_absolute_path(path)) {
    const std::string folder = current_folder_path();
    if (folder.empty() || folder.size() >= full.size()) return false;
    std::memcpy(full.data(), folder.data(), folder.size());
    length = folder.size();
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

void for_each_listed_temp_file(void (*remove)(const char* path)) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kListed) remove(slot.path);
  }
}

}  // namespace vorlix
