#include "common/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <memory>

#include "common/path_names.h"
#include "common/system_io.h"
#include "common/temp_files.h"
#include "os/posix/common/file_info.h"
#include "os/posix/common/open_fd.h"
#include "os/posix/common/signal_chain.h"

namespace vorlix {

namespace {

constexpr int kMaxLinkHops = 40;      // as the kernel's own limit for path lookup
constexpr int kTemporaryNames = 100;  // tries at a unique name before giving up
// Tries at reading a chain of links that another process keeps changing
// while it is read, before giving up.
constexpr int kTargetTries = 8;
constexpr std::size_t kCopyBlock = 64 * 1024;

int sync_fd(int fd) {
  int rc = 0;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

// Makes a rename or a creation in the folder of path durable. Failures are
// not reported: the change itself is done and visible, and some file
// systems cannot sync a folder at all.
void sync_directory_of(const std::string& path) {
  const UniqueFd dir = open_fd(std::string(folder_of(path)).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir) (void)::fsync(dir.get());
}

// Six letters or digits for a unique name, from the kernel's random bytes
// (or, should it have none to give, from the clock and the process ID).
std::string random_suffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
      static_cast<ssize_t>(bytes.size())) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto mix = static_cast<unsigned long long>(now.tv_nsec) ^
               (static_cast<unsigned long long>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string suffix;
  for (const unsigned char b : bytes) suffix += kLetters[b % kLetters.size()];
  return suffix;
}

// The path that path leads to after following the symbolic links of its
// last component, read link by link (at most kMaxLinkHops of them; a longer
// chain is given as it is). A link to a missing file leads to where that
// file would be. Only for a path the kernel has been seen to follow.
std::string resolve_links(const char* path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = 0;
    for (;;) {
      n = ::readlink(current.c_str(), target.data(), target.size());
      if (n < 0) return current;
      if (static_cast<std::size_t>(n) < target.size()) break;
      target.resize(target.size() * 2);  // the link grew meanwhile
    }
    target.resize(static_cast<std::size_t>(n));
    current = target.starts_with('/') ? target : std::string(folder_of(current)) + "/" + target;
  }
  return current;
}

}  // namespace

int find_write_target(const char* path, WriteTarget& target) {
  for (int tries = 0; tries < kTargetTries; ++tries) {
    target = {};
    // The kernel follows the links first, with its own rules for this
    // process; a chain it refuses is never read here.
    const UniqueFd reached = open_fd(path, O_PATH);
    if (!reached && errno != ENOENT) return errno;
    if (reached) {
      if (!file_info(reached.get(), target.info)) return errno;
      target.exists = true;
      if (target.info.kind != FileKind::regular) {
        // Written into through the path, or refused: never replaced.
        target.path = path;
        return 0;
      }
    }
    target.path = resolve_links(path);
    // The chain as read must end where the kernel's did: at the same file,
    // or at nothing.
    struct stat there {};
    if (!reached) {
      if (::lstat(target.path.c_str(), &there) != 0) return 0;
    } else if (::stat(target.path.c_str(), &there) == 0 && same_file(info_of(there), target.info)) {
      return 0;
    }
  }
  return EAGAIN;
}

int may_write_in_place(const char* path) {
  const UniqueFd fd = open_fd(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  return fd ? 0 : errno;
}

FileReplacement::FileReplacement(const std::string& target, Kind kind, const char* temp_path)
    : target_(target) {
  if (temp_path == nullptr) {
    // Until commit() gives it the replaced file's mode, a temporary file
    // for a file that exists is its owner's alone: the new text may be
    // meant for fewer eyes than the umask would let see it.
    const unsigned mode = kind == Kind::kReplacing ? 0600 : 0666;
    const std::string stem =
        std::string(folder_of(target)) + "/." + std::string(base_name(target)) + ".";
    for (int n = 0; n < kTemporaryNames; ++n) {
      std::string candidate = stem + random_suffix();
      if (create_listed(candidate.c_str(), mode)) {
        path_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) break;
    }
    error_ = errno;
    return;
  }

  struct stat target_st {};
  const bool target_exists = ::stat(target.c_str(), &target_st) == 0;
  struct stat st {};
  if (::lstat(temp_path, &st) == 0) {
    // Only an ordinary file may be emptied (removed and made anew), and never
    // the file being replaced: a link, a device or a folder is refused.
    if (!S_ISREG(st.st_mode) || (target_exists && same_file(info_of(st), info_of(target_st)))) {
      error_ = EEXIST;
      return;
    }
    if (::unlink(temp_path) != 0) {
      error_ = errno;
      return;
    }
  } else if (errno != ENOENT) {
    error_ = errno;
    return;
  }
  if (!create_listed(temp_path, 0600)) {
    error_ = errno;
    return;
  }
  path_ = temp_path;
  // The temporary path may have named the target when the target did not
  // exist yet; then the new file is the target itself.
  if (::fstat(fd_.get(), &st) != 0) {
    error_ = errno;
  } else if (::stat(target.c_str(), &target_st) == 0 &&
             same_file(info_of(st), info_of(target_st))) {
    error_ = EEXIST;
  }
}

FileReplacement::~FileReplacement() {
  const int saved = errno;
  fd_.reset();
  if (!path_.empty()) (void)::unlink(path_.c_str());
  listing_.withdraw();
  errno = saved;
}

bool FileReplacement::create_listed(const char* path, unsigned mode) {
  // Created and listed with no removing signal in between (temp_files.h).
  const signal_chain::SignalsHeld held;
  fd_ = open_fd(path, O_RDWR | O_CREAT | O_EXCL, mode);
  if (!fd_) return false;
  (void)listing_.list(path);
  return true;
}

void FileReplacement::gone_from_temporary_path() {
  path_.clear();
  listing_.withdraw();
}

int FileReplacement::make_durable(const FileInfo* like) {
  if (error_ != 0) return error_;
  if (like != nullptr) {
    // The owner first: a change of owner clears the set-user-ID and
    // set-group-ID bits, which the mode then puts back. An ordinary user
    // may not give another's file back to its owner: then the group alone
    // is kept where it can be, and neither is a failure.
    const auto group = static_cast<gid_t>(like->group);
    const bool owned = ::fchown(fd(), static_cast<uid_t>(like->owner), group) == 0 ||
                       ::fchown(fd(), static_cast<uid_t>(-1), group) == 0;
    static_cast<void>(owned);
    if (::fchmod(fd(), static_cast<mode_t>(like->permissions)) != 0) return errno;
  }
  if (const int err = sync_fd(fd()); err != 0) return err;
  if (fd_.close() != 0) return errno;
  return 0;
}

int FileReplacement::commit(const FileInfo* like) {
  if (const int err = make_durable(like); err != 0) return err;
  const int err = take_place();
  return err == EXDEV ? copy_beside(like) : err;
}

int FileReplacement::take_place() {
  if (::rename(path_.c_str(), target_.c_str()) != 0) return errno;
  gone_from_temporary_path();
  sync_directory_of(target_);
  return 0;
}

int FileReplacement::copy_beside(const FileInfo* like) {
  FileReplacement beside(target_, like != nullptr ? Kind::kReplacing : Kind::kNew);
  if (beside.error() != 0) return beside.error();
  const UniqueFd in = open_fd(path_.c_str(), O_RDONLY);
  if (!in) return errno;
  const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  for (;;) {
    const std::ptrdiff_t n = read_some(in.get(), {block.get(), kCopyBlock});
    if (n == 0) break;
    if (n < 0) return errno;
    if (!write_all(beside.fd(), std::string_view(block.get(), static_cast<std::size_t>(n))))
      return errno;
  }
  // Beside the target a rename cannot cross file systems.
  if (const int err = beside.make_durable(like); err != 0) return err;
  return beside.take_place();
}

int FileReplacement::commit_new() {
  if (const int err = make_durable(nullptr); err != 0) return err;
  int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
    // A file system without RENAME_NOREPLACE: a hard link is made only
    // where nothing is, just as atomically; the temporary name then goes.
    rc = ::link(path_.c_str(), target_.c_str());
    if (rc != 0 && errno != EEXIST) {
      // Nor hard links (a FAT file system, say): the rename, when the
      // target is still missing. Only another writer creating the same
      // file at this very moment could then be overwritten.
      struct stat st {};
      if (::lstat(target_.c_str(), &st) == 0) {
        errno = EEXIST;
      } else {
        rc = ::rename(path_.c_str(), target_.c_str());
        if (rc == 0) gone_from_temporary_path();
      }
    }
  }
  if (rc != 0) return errno;
  if (!path_.empty()) {
    (void)::unlink(path_.c_str());
    gone_from_temporary_path();
  }
  sync_directory_of(target_);
  return 0;
}

}  // namespace vorlix
