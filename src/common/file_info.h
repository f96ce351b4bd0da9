// What the system tells of a file, by its path or by an open handle: its
// kind, which file it is, its size and times. The one way shared code
// looks at files (stat(2) on POSIX: src/os/posix/common/file_info.cpp).
#pragma once

#include <cstdint>

#include "system/native.h"

namespace vorlix {

enum class FileKind : std::uint8_t {
  regular,
  folder,
  character_device,  // a serial port, a terminal, /dev/null
  fifo,
  socket,
  link,  // only when the links of the path are not followed
  other,
};

// Which file: the file system that holds it (a device, a volume) and the
// file within it (an inode, a file index).
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct FileInfo {
  FileKind kind = FileKind::other;
  FileId id;
  std::uint64_t size = 0;
  // Nanoseconds since 1970: the last change of the text, and of the text or
  // the file's own details (its status).
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  // The device that a character device opens (several nodes may stand for
  // one).
  std::uint64_t device = 0;
  // What a file that replaces this one takes over where the system lets a
  // program set it: the permission bits, the owner and the group (POSIX's
  // mode & 07777, uid and gid; none where a replacement keeps its own).
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

enum class Links { follow, keep };

// What path names, its symbolic links followed (or, with Links::keep, the
// last one itself): true, or false with errno set.
[[nodiscard]] bool file_info(const char* path, FileInfo& info, Links links = Links::follow);
// What the handle is open on: true, or false with errno set.
[[nodiscard]] bool file_info(os::Handle h, FileInfo& info);

// True when a and b are one file: the same file of the same file system.
// For the files a program reads and replaces; a character device opened
// twice is one file by this test even when it gives two terminals (see
// same_open_file).
[[nodiscard]] inline bool same_file(const FileInfo& a, const FileInfo& b) {
  return a.id == b.id;
}

// True when a and b are open on one file: the same socket, pipe, regular
// file or folder, or the same character device. A character device is the
// same when its device number is and, for a terminal, when the terminal
// behind it is too: every pseudo-terminal master has the device number of
// /dev/ptmx, whichever terminal each one really is. A descriptor opened
// through /dev/tty counts as the terminal behind it (the controlling
// terminal), so it is the same as one opened on that terminal by its own
// name. False when either handle cannot be looked at.
bool same_open_file(os::Handle a, os::Handle b);

// The tick of the clock that the system takes file times from, in
// nanoseconds (0 when it does not tell): two changes of a file within one
// tick may give it the same times.
[[nodiscard]] std::int64_t file_time_tick_ns();
// The time now on the clock that file times are taken from (the real-time
// clock), in nanoseconds since 1970.
[[nodiscard]] std::int64_t file_time_now_ns();

}  // namespace vorlix
