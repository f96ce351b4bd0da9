#include "profile/file_update.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <span>
#include <thread>

#include "common/file_info.h"
#include "common/file_replacement.h"
#include "common/system_io.h"
#include "profile/fd_io.h"
#include "profile/file_lock.h"

namespace vorlix::profile {

namespace {

using Clock = std::chrono::steady_clock;

// The longest pause between two tries at a lock that another update holds:
// an update takes a few milliseconds, and a waiter should not sleep long
// after it is done.
constexpr std::chrono::milliseconds kLongestLockPause{8};

// The block the old text is read through; a rewrite that must see more of
// a line's start takes a larger one.
constexpr std::size_t kUpdateBlock = 64 * 1024;

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): tests shorten it.
std::atomic<std::chrono::milliseconds::rep> lock_wait_ms{kLockWait.count()};

enum class LockStatus { kLocked, kCannotOpen, kTimedOut };

// The old text of one update, open for reading and (where the file system
// has locks) locked, still named by the path; and where the new text goes.
struct OldFile {
  LockStatus status = LockStatus::kCannotOpen;
  UpdateLock lock;
  UniqueFd fd;
  FileInfo info;
  WriteTarget target;
};

// Takes one step of the lock (attempt) by the deadline, trying again after
// pauses that grow to kLongestLockPause. True also on a file system without
// locks (see the header).
template <typename Attempt>
bool lock_by(Attempt attempt, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    switch (attempt()) {
      case LockAttempt::locked:
      case LockAttempt::unsupported:
        return true;
      case LockAttempt::failed:
        return false;
      case LockAttempt::busy:
        break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

// The file is opened through path itself, so that the kernel follows its
// links by its own rules; the file's own path, where the new text goes, is
// found again each time and must lead to the file opened. The lock's step
// by path comes before the open, its step on the file after it.
OldFile open_and_lock(const char* path, const WriteTarget& first) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(lock_wait_ms.load());
  for (;;) {
    OldFile old;
    old.target = first;
    if (!lock_by([&] { return old.lock.try_lock_path(old.target.path); }, deadline)) {
      old.status = LockStatus::kTimedOut;
      return old;
    }
    old.fd = open_regular_for_reading(path);
    if (!old.fd || !file_info(old.fd.get(), old.info)) return old;
    if (!lock_by([&] { return old.lock.try_lock_open_file(old.fd.get()); }, deadline)) {
      old.status = LockStatus::kTimedOut;
      return old;
    }
    // Another update may have renamed its new text over the path between
    // the open and the lock: then the lock is on a file no longer there,
    // and the update starts again on the one that is.
    WriteTarget now;
    if (find_write_target(path, now) != 0 || !now.exists) {
      old.fd.reset();  // gone meanwhile: a file that cannot be read
      return old;
    }
    if (same_file(now.info, old.info)) {
      old.status = LockStatus::kLocked;
      old.target = std::move(now);
      return old;
    }
  }
}

}  // namespace

void set_lock_wait_for_testing(std::chrono::milliseconds wait) {
  lock_wait_ms.store(wait.count());
}

bool fits_in_line(std::string_view bytes) {
  return bytes.find_first_of(std::string_view("\n\r\x1a", 3)) == std::string_view::npos;
}

UpdateStatus update_file(const char* path, const char* temp_path, std::size_t line_capacity,
                         const Rewrite& rewrite) {
  // A link that the kernel would not follow for this process is no way to
  // the file: nothing is read, created or written.
  WriteTarget first;
  if (find_write_target(path, first) != 0) return UpdateStatus::kCannotWrite;
  return update_file(path, first, temp_path, line_capacity, rewrite);
}

UpdateStatus update_file(const char* path, const WriteTarget& first, const char* temp_path,
                         std::size_t line_capacity, const Rewrite& rewrite) {
  // O_NONBLOCK: a FIFO at that path must not stall the open; it is refused
  // like every file that is not a regular one.
  OldFile old = open_and_lock(path, first);
  if (old.status == LockStatus::kTimedOut) return UpdateStatus::kCannotWrite;
  FileReplacement temp(old.target.path, FileReplacement::Kind::kReplacing, temp_path);
  if (temp.error() != 0) return UpdateStatus::kCannotWrite;
  if (old.status != LockStatus::kLocked) return UpdateStatus::kCannotRead;
  // Renaming over a file needs only a writable folder; the file must be
  // writable itself, as if it were rewritten in place, and so open the way
  // the kernel lets this process write it (fs.protected_regular included).
  if (may_write_in_place(path) != 0) return UpdateStatus::kCannotWrite;

  const std::size_t capacity = std::max(kUpdateBlock, line_capacity);
  const auto block = std::make_unique_for_overwrite<char[]>(capacity);
  LineReader reader(old.fd.get(), std::span<char>(block.get(), capacity), LongLines::kInPieces);
  FdSink out(temp.fd());
  switch (rewrite(reader, out)) {
    case RewriteStatus::kDone:
      break;
    case RewriteStatus::kReadFailed:
      return UpdateStatus::kCannotRead;
    case RewriteStatus::kWriteFailed:
      return UpdateStatus::kCannotWrite;
  }
  if (!out.flush()) return UpdateStatus::kCannotWrite;
  // The old text is read. Its handle goes before the new text takes the
  // file's place (the lock stays with its object): where the system has no
  // rename with POSIX semantics, no file is replaced while a handle is open
  // on it.
  old.fd.reset();
  if (temp.commit(&old.info) != 0) return UpdateStatus::kCannotWrite;
  return UpdateStatus::kDone;
}

CreateStatus create_file(const std::string& path, std::string_view text) {
  FileReplacement file(path, FileReplacement::Kind::kNew);
  if (file.error() != 0 || !write_all(file.fd(), text)) return CreateStatus::kFailed;
  switch (file.commit_new()) {
    case 0:
      return CreateStatus::kCreated;
    case EEXIST:
      return CreateStatus::kExists;
    default:
      return CreateStatus::kFailed;
  }
}

}  // namespace vorlix::profile
