// Whether two names or descriptors stand for one file.
#pragma once

#include <sys/stat.h>

namespace vorlix {

// True when a and b, as stat(2) or fstat(2) gave them, are one file: the
// same inode of the same file system. For the files a program reads and
// replaces; a character device opened twice is one file by this test even
// when it gives two terminals (see same_open_file).
[[nodiscard]] inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when fd_a and fd_b are open on one file: the same socket, pipe,
// regular file or folder (device and inode), or the same character device.
// A character device is the same when its device number is and, for a
// terminal, when the terminal behind it is too (TIOCGDEV): every
// pseudo-terminal master has the device number of /dev/ptmx, whichever
// terminal each one really is. A descriptor opened through /dev/tty counts
// as the terminal behind it (the controlling terminal), so it is the same
// as one opened on that terminal by its own name. False when either
// descriptor cannot be looked at.
bool same_open_file(int fd_a, int fd_b);

// The device number of /dev/tty, which every descriptor opened through it
// has, whichever terminal it stands for.
[[nodiscard]] dev_t controlling_terminal_node();

// The device that fd, open on a character device whose stat is st, stands
// for: st.st_rdev, or for a descriptor opened through /dev/tty the terminal
// behind it.
[[nodiscard]] dev_t character_device_of(int fd, const struct stat& st);

}  // namespace vorlix
