#include "profile/file_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/system_io.h"

namespace vorlix::profile {

namespace {

// File systems whose every change goes through this kernel, so that its
// events tell of all of them.
bool local_file_system(const std::string& path) {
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

// path made absolute, when it names its file the way the kernel resolves
// it: without a symbolic link, ".", ".." or an empty component on the
// way. Empty otherwise.
std::string plain_absolute(const std::string& path) {
  if (path.empty()) return {};
  std::string absolute;
  if (path.front() != '/') {
    std::array<char, PATH_MAX> here{};
    if (::getcwd(here.data(), here.size()) == nullptr) return {};
    absolute = here.data();
    if (absolute != "/") absolute += '/';
  }
  absolute += path;
  const std::string_view text = absolute;
  if (text.back() == '/' || text.find("//") != std::string_view::npos ||
      text.find("/./") != std::string_view::npos || text.find("/../") != std::string_view::npos ||
      text.ends_with("/.") || text.ends_with("/.."))
    return {};
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(absolute.c_str(), nullptr),
                                                             &std::free);
  if (resolved == nullptr) return {};
  return absolute == resolved.get() ? absolute : std::string();
}

}  // namespace

bool FileWatch::arm(const std::string& path) {
  disarm();
  const std::string file = plain_absolute(path);
  if (file.empty()) return false;
  if (!events_) events_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!events_) return false;
  const auto watch = [this](const std::string& what, std::uint32_t events) {
    if (!local_file_system(what)) return false;
    const int wd = ::inotify_add_watch(events_.get(), what.c_str(), events);
    if (wd < 0) return false;
    watches_.push_back(wd);
    return true;
  };
  // The file, its folder's entries, and every folder above up to the root
  // (which cannot be renamed); the folder's watch comes second.
  const std::size_t slash = file.rfind('/');
  bool armed =
      watch(file, kFileEvents) &&
      watch(slash == 0 ? std::string("/") : file.substr(0, slash), kFolderEvents | kEntryEvents);
  for (std::size_t up = slash == 0 ? 0 : file.rfind('/', slash - 1);
       armed && up != 0 && up != std::string::npos; up = file.rfind('/', up - 1))
    armed = watch(file.substr(0, up), kFolderEvents);
  if (!armed) {
    disarm();
    return false;
  }
  name_ = file.substr(slash + 1);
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
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each read fills what is looked at.
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const std::ptrdiff_t n = read_some(events_.get(), buffer);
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
