// Whether anything has happened to a file since a moment, told by the
// kernel's file events instead of a look at its path each time: one read of
// a non-blocking descriptor that has nothing to give (POSIX, with inotify:
// src/os/posix/profile/file_watch.cpp; a system without such events arms
// nothing, and the caller looks at the file as before).
//
// What counts as a change
// -----------------------
//
// What counts as something: the file written, truncated or its attributes
// or times changed (its link count too); the file, or any folder on its
// path, renamed or removed; a file made, removed or renamed under its name
// in its folder (a replacement by rename). The events are queued by the
// kernel as each change is made, so a change made before unchanged() is
// called is seen by it. An event queue that overflowed counts as a change.
//
// When a watch is armed
// ---------------------
//
// Events can only stand for the path where they are complete, so a watch
// is only armed when:
//   - the path, made absolute, names the file without a symbolic link or a
//     "." or ".." on the way (a link could be pointed elsewhere without an
//     event on anything watched);
//   - the file and every folder on its path lie on a file system whose
//     every change is made through this kernel (ext2/3/4, tmpfs, ramfs,
//     XFS, Btrfs, F2FS): a network or user-space file system may change
//     under it without an event;
//   - the kernel gives an inotify instance (there are limits per user).
// Elsewhere arm() says no, and the caller compares stat(2) results as
// before. A change made through a shared memory map of the file is not an
// event: editors write, and so do the tools that change profiles.
#pragma once

#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace vorlix::profile {

class FileWatch {
 public:
  FileWatch() = default;
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  ~FileWatch() = default;

  // Watches path from now on, in place of what was watched before. False
  // when events cannot stand for it (see above): nothing is watched then.
  bool arm(const std::string& path);
  // Stops watching.
  void disarm();
  [[nodiscard]] bool armed() const { return !watches_.empty(); }

  // True when the watch is armed and nothing has happened to the path
  // since arm(). Once something has, false until armed again.
  [[nodiscard]] bool unchanged();

 private:
  // The one event queue of the watch, kept from one arming to the next:
  // closing it waits for the kernel to free its watches, which can take
  // milliseconds, where taking watches off it does not.
  UniqueFd events_;
  std::vector<int> watches_;  // the file, its folder, the folders above
  std::string name_;          // the file's name in its folder
};

}  // namespace vorlix::profile
