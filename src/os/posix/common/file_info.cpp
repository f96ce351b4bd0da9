#include "common/file_info.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include "os/posix/common/file_info.h"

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

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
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

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.kind = kind_of(st.st_mode);
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns = nanoseconds(st.st_mtim);
  info.changed_ns = nanoseconds(st.st_ctim);
  info.device = static_cast<std::uint64_t>(st.st_rdev);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}

bool file_info(const char* path, FileInfo& info, Links links) {
  struct stat st {};
  if ((links == Links::follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0) return false;
  info = info_of(st);
  return true;
}

bool file_info(os::Handle h, FileInfo& info) {
  struct stat st {};
  if (::fstat(h, &st) != 0) return false;
  info = info_of(st);
  return true;
}

bool same_open_file(os::Handle fd_a, os::Handle fd_b) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fd_a, &a) != 0 || ::fstat(fd_b, &b) != 0) return false;
  if (!S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode)) return same_file(info_of(a), info_of(b));
  if (character_device_of(fd_a, a) != character_device_of(fd_b, b)) return false;
  unsigned terminal_a = 0;
  unsigned terminal_b = 0;
  const bool is_terminal_a = terminal_behind(fd_a, terminal_a);
  const bool is_terminal_b = terminal_behind(fd_b, terminal_b);
  return is_terminal_a == is_terminal_b && terminal_a == terminal_b;
}

std::int64_t file_time_tick_ns() {
  // The kernel stamps files from its coarse clock.
  timespec tick{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return 0;
  return nanoseconds(tick);
}

std::int64_t file_time_now_ns() {
  timespec now{};
  (void)clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

}  // namespace vorlix
