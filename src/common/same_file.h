// Whether two descriptors are open on one file.
#pragma once

namespace vorlix {

// True when fd_a and fd_b are open on one file: the same socket, pipe,
// regular file or folder (device and inode), or the same character device.
// A character device is the same when its device number is and, for a
// terminal, when the terminal behind it is too (TIOCGDEV): every
// pseudo-terminal master has the device number of /dev/ptmx, and every
// descriptor opened through /dev/tty that of /dev/tty, whichever terminal
// each one really is. False when either descriptor cannot be looked at.
bool same_open_file(int fd_a, int fd_b);

}  // namespace vorlix
