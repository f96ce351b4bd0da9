#include "common/same_file.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

namespace vorlix {

namespace {

// The terminal behind a descriptor, as the kernel numbers it (for a
// pseudo-terminal master, the number of its slave); false for anything
// that is no terminal.
bool terminal_behind(int fd, unsigned& device) {
  return ::ioctl(fd, TIOCGDEV, &device) == 0;
}

}  // namespace

bool same_open_file(int fd_a, int fd_b) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fd_a, &a) != 0 || ::fstat(fd_b, &b) != 0) return false;
  if (!S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode)) return same_file(a, b);
  if (a.st_rdev != b.st_rdev) return false;
  unsigned terminal_a = 0;
  unsigned terminal_b = 0;
  const bool is_terminal_a = terminal_behind(fd_a, terminal_a);
  const bool is_terminal_b = terminal_behind(fd_b, terminal_b);
  return is_terminal_a == is_terminal_b && terminal_a == terminal_b;
}

}  // namespace vorlix
