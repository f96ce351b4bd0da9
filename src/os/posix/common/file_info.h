// FileInfo from a stat(2) result, for the POSIX parts that call stat(2)
// themselves.
#pragma once

#include <sys/stat.h>

#include "common/file_info.h"

namespace vorlix {

FileInfo info_of(const struct stat& st);

// The device number of /dev/tty, which every descriptor opened through it
// has, whichever terminal it stands for.
[[nodiscard]] dev_t controlling_terminal_node();

// The device that fd, open on a character device whose stat is st, stands
// for: st.st_rdev, or for a descriptor opened through /dev/tty the terminal
// behind it.
[[nodiscard]] dev_t character_device_of(int fd, const struct stat& st);

}  // namespace vorlix
