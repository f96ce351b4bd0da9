#include "profile/file_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vorlix::profile {

namespace {

namespace fs = std::filesystem;

// File systems whose every change goes through this kernel, so that its
// events tell of all of them.
bool local_file_system(const fs::path& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return false;
  switch (static_cast<unsigned long>(st.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 as well
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;
// The entries of the file's folder: what may put another file under its
// name or take it away.
constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderEvents = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

bool FileWatch::arm(const std::string& path) {
  disarm();
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return false;
  const fs::path file = fs::canonical(absolute, error);
  if (error || file != absolute) return false;  // a link, "." or ".." on the way
  if (!events_) events_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!events_) return false;
  const fs::path folder = file.parent_path();
  const auto watch = [this](const fs::path& what, std::uint32_t events) {
    if (!local_file_system(what)) return false;
    const int wd = ::inotify_add_watch(events_.get(), what.c_str(), events);
    if (wd < 0) return false;
    watches_.push_back(wd);
    return true;
  };
  // The file, its folder's entries, and every folder above up to the root
  // (which cannot be renamed); the folder's watch comes second.
  bool armed = watch(file, kFileEvents) && watch(folder, kFolderEvents | kEntryEvents);
  for (fs::path up = folder.parent_path(); armed && up != up.parent_path(); up = up.parent_path())
    armed = watch(up, kFolderEvents);
  if (!armed) {
    disarm();
    return false;
  }
  name_ = file.filename().string();
  return true;
}

void FileWatch::disarm() {
  // Events of the watches taken off may still be queued: they are passed
  // over by their watch numbers, which the kernel does not give again soon.
  for (const int wd : watches_) (void)::inotify_rm_watch(events_.get(), wd);
  watches_.clear();
}

bool FileWatch::unchanged() {
  if (!armed()) return false;
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = ::read(events_.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) break;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(n);) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const std::string_view name(buffer.data() + at + sizeof event,
                                  ::strnlen(buffer.data() + at + sizeof event, event.len));
      at += sizeof event + event.len;
      // An overflowed queue (no watch) may have lost anything.
      const bool ours =
          event.wd < 0 || std::find(watches_.begin(), watches_.end(), event.wd) != watches_.end();
      // Another file of the folder made, removed or renamed.
      const bool elsewhere =
          event.wd == watches_[1] && (event.mask & kEntryEvents) != 0 && name != name_;
      if (ours && !elsewhere) {
        disarm();
        return false;
      }
    }
  }
  disarm();
  return false;
}

}  // namespace vorlix::profile
