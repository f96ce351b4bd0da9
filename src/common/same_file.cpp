#include "common/same_file.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vorlix {

namespace {

// The terminal behind a descriptor, as the kernel numbers it (for a
// pseudo-terminal master, the number of its slave); false for anything
// that is no terminal.
bool terminal_behind(int fd, unsigned& device) {
  return ::ioctl(fd, TIOCGDEV, &device) == 0;
}

// A device number as TIOCGDEV gives it (the kernel's encoding for user
// space: minor's low byte, major, then the minor's high bits).
dev_t decoded_device(unsigned encoded) {
  return makedev((encoded >> 8) & 0xfffU, (encoded & 0xffU) | ((encoded >> 12) & 0xfff00U));
}

}  // namespace

dev_t controlling_terminal_node() {
  return makedev(5, 0);  // TTYAUX_MAJOR, minor 0: /dev/tty
}

dev_t character_device_of(int fd, const struct stat& st) {
  unsigned terminal = 0;
  if (st.st_rdev == controlling_terminal_node() && terminal_behind(fd, terminal))
    return decoded_device(terminal);
  return st.st_rdev;
}

bool same_open_file(int fd_a, int fd_b) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fd_a, &a) != 0 || ::fstat(fd_b, &b) != 0) return false;
  if (!S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode)) return same_file(a, b);
  if (character_device_of(fd_a, a) != character_device_of(fd_b, b)) return false;
  unsigned terminal_a = 0;
  unsigned terminal_b = 0;
  const bool is_terminal_a = terminal_behind(fd_a, terminal_a);
  const bool is_terminal_b = terminal_behind(fd_b, terminal_b);
  return is_terminal_a == is_terminal_b && terminal_a == terminal_b;
}

}  // namespace vorlix
