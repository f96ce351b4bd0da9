// Rewriting a profile or a line file without ever leaving it damaged, and
// without losing an update that another process makes at the same time.
//
// Writing
// -------
//
// The new text is made from the old one by a Rewrite, written into a
// temporary file and put in the file's place whole with rename(2) (see
// common/file_replacement.h: the temporary file beside the file or at the
// caller's path, fsync, the copy when the two lie on different file
// systems, the mode and owner kept, symbolic links, followed only where the
// kernel follows them for this process). On any failure the file is left
// exactly as it was and the temporary file is removed.
//
// Locking
// -------
//
// One update of a file at a time. Each update takes an exclusive lock
// (file_lock.h: on POSIX, flock(2) on the file itself, through a descriptor
// open for reading) and holds it from the reading of the old text until the
// new text has been renamed over the file, so that two updates never start
// from the same old text (the descriptor the old text was read through is
// closed before the rename; the lock stays, held by its own). The rename
// makes the path name a new file, and the lock stays with the old
// one: so a writer that has its lock checks that the path still names the
// file it locked (fstat of its descriptor against stat of the path) and, if
// another writer has replaced it meanwhile, lets go and starts again on the
// file now there. A writer waits at most kLockWait for the lock, trying
// every few milliseconds, and then gives up changing nothing. A file system
// that has no locks at all (flock fails with ENOLCK, EOPNOTSUPP or ENOSYS)
// is updated without one, as it would be without this rule.
//
// Readers take no lock and never wait: they open the file once, and a
// rename gives them the old text or the new one, whole.
//
// Other programs
// --------------
//
// Another program that updates the same files must do likewise: open the
// file, flock(fd, LOCK_EX), check that the path still names the locked file
// (otherwise unlock and start again), write the complete new text into a
// new file in the same folder and rename it over the path before it
// unlocks. On Windows the lock is the file .NAME.lock beside the file,
// held open without sharing (file_lock.h). The man page of vorlix-profile
// gives the rule to its users.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/file_replacement.h"
#include "profile/line_reader.h"
#include "profile/profile_results.h"
#include "profile/profile_rewrite.h"
#include "profile/text_sink.h"

namespace vorlix::profile {

// True when bytes can stand in one line of a text: no line feed, carriage
// return or end-of-text byte (Ctrl-Z).
bool fits_in_line(std::string_view bytes);

enum class UpdateStatus {
  kDone,
  kCannotRead,   // the file cannot be opened for reading (or a read failed),
                 // or it is no regular file
  kCannotWrite,  // the temporary file cannot be created or written, the file
                 // cannot be opened for writing, or it cannot be replaced;
                 // or another update held the file's lock too long
};

// The result of an update operation for a status: UpdateResult for the
// profile updates, LineReplaceResult for the line files (each has its own
// code for cannot write).
template <class Result>
requires std::is_same_v<Result, UpdateResult> || std::is_same_v<Result, LineReplaceResult>
constexpr Result result_of(UpdateStatus status) {
  switch (status) {
    case UpdateStatus::kDone:
      return Result::kWritten;
    case UpdateStatus::kCannotRead:
      return Result::kCannotRead;
    case UpdateStatus::kCannotWrite:
      break;
  }
  return Result::kCannotWrite;
}

// How long an update waits for another one on the same file to finish.
inline constexpr std::chrono::milliseconds kLockWait{10'000};

// For tests: the wait of this process's updates from now on, instead of
// kLockWait.
void set_lock_wait_for_testing(std::chrono::milliseconds wait);

using Rewrite = std::function<RewriteStatus(LineReader& old_text, TextSink& out)>;

// Replaces the regular file at path (the file a symbolic link leads to, the
// link kept) by the new text that rewrite makes from its old text, through
// a temporary file at temp_path (null: beside the file), as described
// above. The old text comes in pieces (LongLines::kInPieces) through a
// block of at least line_capacity bytes. The steps, in order: the kernel
// must let this process reach the file through path (kCannotWrite for a
// link that fs.protected_symlinks keeps it from following; see
// find_write_target()); the file is opened for reading (not yet a failure)
// and locked (kCannotWrite when the wait is over); the temporary file is
// created (kCannotWrite); the file must have opened for reading
// (kCannotRead, also for anything but a regular file) and open for writing
// as well (kCannotWrite: a read-only file stays read-only, even in a
// writable folder; root may write it, but not another user's file that
// fs.protected_regular guards); the new text is written, synced and put in
// place (kCannotWrite; a read error of the old text gives kCannotRead).
UpdateStatus update_file(const char* path, const char* temp_path, std::size_t line_capacity,
                         const Rewrite& rewrite);
// The same, for a caller that has found where a write to path goes already
// (find_write_target(path, first) gave 0).
UpdateStatus update_file(const char* path, const WriteTarget& first, const char* temp_path,
                         std::size_t line_capacity, const Rewrite& rewrite);

enum class CreateStatus {
  kCreated,
  kExists,  // another file is at path by now
  kFailed,
};

// Creates the file at path holding text, whole or not at all, where nothing
// is yet (common/file_replacement.h: a temporary file beside it, put in
// place only where nothing is; mode 0666 less the umask). Two processes
// that create the same file at once: one creates it, the other is told
// kExists and may update the file instead.
CreateStatus create_file(const std::string& path, std::string_view text);

}  // namespace vorlix::profile
