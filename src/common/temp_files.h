// Temporary files that a signal must not leave behind.
//
// A program that writes files through common/file_replacement.h calls
// remove_temp_files_on_signals() once at its start. From then on SIGTERM,
// SIGINT, SIGHUP and SIGQUIT first remove every temporary file still
// listed, then end the program by that same signal, as it would have ended
// without the handler (SIGQUIT still dumps core where that is allowed). A
// signal that is ignored, or handled by someone else, when the program
// starts is left as it is. On POSIX the removal is a cleanup on the signal
// chain (src/os/posix/common/signal_chain.h), beside whatever else the
// program hangs on it.
//
// The list
// --------
//
// The list is fixed storage that a handler may walk at any moment: a slot
// per file, each holding the file's absolute path and a state that changes
// atomically. Listing takes a free slot, writes the path into it, and only
// then publishes it; withdrawing frees the slot again. The handler reads the
// published slots alone and unlinks their paths (unlink(2) is
// async-signal-safe). A file that finds no free slot, or whose path is too
// long for one, is not listed: a signal then leaves it behind, as before.
//
// Calling sequence
// ----------------
//
// For the creator of a temporary file (FileReplacement):
//   { signal_chain::SignalsHeld held;            // no signal in between
//     fd = open(path, O_CREAT | O_EXCL ...);
//     if (fd >= 0) listing.list(path); }
//   ... write, rename ...
//   listing.withdraw();                           // once it is gone or renamed
// The file is created before it is listed, so a handler never removes a
// file of the same name that someone else made.
#pragma once

#include <cstddef>

namespace vorlix {

// How many temporary files one process may have listed at once; an update
// needs two at most (its own, and the copy beside the file when the first
// lies on another file system).
inline constexpr std::size_t kTempFileSlots = 16;

// One listed temporary file; withdrawn by withdraw() or the destructor.
class TempFileListing {
 public:
  TempFileListing() = default;
  TempFileListing(const TempFileListing&) = delete;
  TempFileListing& operator=(const TempFileListing&) = delete;
  ~TempFileListing() { withdraw(); }

  // Lists path (made absolute against the current folder). False when no
  // slot is free or the path does not fit one; nothing is listed then.
  bool list(const char* path);
  // Takes the path off the list; nothing when it is not listed.
  void withdraw();

 private:
  int slot_ = -1;
};

// Installs the handlers described above; calling it again changes nothing.
// (The system's: src/os/posix/common/temp_files.cpp.)
void remove_temp_files_on_signals();

// For those handlers: calls remove with the path of every file listed at
// this moment. Safe in a signal handler when remove is.
void for_each_listed_temp_file(void (*remove)(const char* path));

}  // namespace vorlix
