#include "profile/file_update.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "profile/fd_io.h"

namespace vorlix::profile {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit for path lookup

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes a rename or a creation in the directory of path durable. Failures
// are not reported: the change itself is done and visible, and some file
// systems cannot sync a directory at all.
void sync_directory_of(const std::string& path) {
  const UniqueFd dir = open_fd(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir) (void)::fsync(dir.get());
}

bool sync_fd(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// The temporary file of one update: removed by the destructor unless it has
// been put in place of its target.
class TempFile {
 public:
  // A new file at temp_path (see the header for what is refused), or a new
  // uniquely named file beside target when temp_path is null.
  static std::optional<TempFile> create(const std::string& target, const char* temp_path);

  TempFile(TempFile&& other) noexcept
      : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    fd_.reset();
    if (!path_.empty()) (void)::unlink(path_.c_str());
  }

  [[nodiscard]] int fd() const { return fd_.get(); }

  // Gives the file the permission bits, owner and group of like, syncs and
  // closes it (each checked), then renames it over target. Across file
  // systems (when allowed) the text goes through a second temporary file
  // beside target. False when any step fails: target is then unchanged.
  bool commit(const std::string& target, const struct stat& like, bool allow_copy = true);

 private:
  TempFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  bool copy_beside(const std::string& target, const struct stat& like);

  std::string path_;  // empty once the file has been put in place
  UniqueFd fd_;
};

std::optional<TempFile> TempFile::create(const std::string& target, const char* temp_path) {
  struct stat target_st {};
  const bool target_exists = ::stat(target.c_str(), &target_st) == 0;

  if (temp_path == nullptr) {
    std::string pattern = directory_of(target) + "/." + name_of(target) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return TempFile(std::move(pattern), UniqueFd(fd));
  }

  struct stat st {};
  if (::lstat(temp_path, &st) == 0) {
    // Only an ordinary file may be emptied (removed and made anew), and never
    // the file being updated: a link, a device or a directory is refused.
    if (!S_ISREG(st.st_mode) || (target_exists && same_file(st, target_st))) return std::nullopt;
    if (::unlink(temp_path) != 0) return std::nullopt;
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  UniqueFd fd = open_fd(temp_path, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (!fd) return std::nullopt;
  TempFile temp(temp_path, std::move(fd));
  // The temporary path may have named the target when the target did not
  // exist yet; then the new file is the target itself.
  if (::fstat(temp.fd(), &st) != 0) return std::nullopt;
  if (::stat(target.c_str(), &target_st) == 0 && same_file(st, target_st)) return std::nullopt;
  return temp;
}

bool TempFile::commit(const std::string& target, const struct stat& like, bool allow_copy) {
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits, which the mode then puts back.
  // An ordinary user may not give another's file back to its owner: then
  // the group alone is kept where it can be, and neither is a failure.
  const bool owned = ::fchown(fd(), like.st_uid, like.st_gid) == 0 ||
                     ::fchown(fd(), static_cast<uid_t>(-1), like.st_gid) == 0;
  static_cast<void>(owned);
  if (::fchmod(fd(), like.st_mode & 07777) != 0) return false;
  if (!sync_fd(fd())) return false;
  if (fd_.close() != 0) return false;

  if (::rename(path_.c_str(), target.c_str()) == 0) {
    path_.clear();
    sync_directory_of(target);
    return true;
  }
  if (errno != EXDEV || !allow_copy) return false;
  return copy_beside(target, like);
}

bool TempFile::copy_beside(const std::string& target, const struct stat& like) {
  std::optional<TempFile> beside = create(target, nullptr);
  if (!beside) return false;
  const UniqueFd in = open_fd(path_.c_str(), O_RDONLY);
  if (!in) return false;
  auto block = std::make_unique_for_overwrite<char[]>(FdSink::kBlockSize);
  for (;;) {
    const ssize_t n = ::read(in.get(), block.get(), FdSink::kBlockSize);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(beside->fd(), std::string_view(block.get(), static_cast<std::size_t>(n))))
      return false;
  }
  return beside->commit(target, like, false);
}

}  // namespace

std::string resolve_links(const char* path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n;
    for (;;) {
      n = ::readlink(current.c_str(), target.data(), target.size());
      if (n < 0) return current;
      if (static_cast<std::size_t>(n) < target.size()) break;
      target.resize(target.size() * 2);  // the link grew meanwhile
    }
    target.resize(static_cast<std::size_t>(n));
    current = target.starts_with('/') ? target : directory_of(current) + "/" + target;
  }
  return current;
}

bool fits_in_line(std::string_view bytes) {
  return bytes.find_first_of(std::string_view("\n\r\x1a", 3)) == std::string_view::npos;
}

UpdateStatus update_file(const std::string& target, const char* temp_path, const Rewrite& rewrite) {
  std::optional<TempFile> temp = TempFile::create(target, temp_path);
  if (!temp) return UpdateStatus::kCannotWrite;

  // O_NONBLOCK: a FIFO at that path must not stall the open; it is refused
  // next, like every file that is not a regular one.
  const UniqueFd in = open_fd(target.c_str(), O_RDONLY | O_NONBLOCK);
  if (!in) return UpdateStatus::kCannotRead;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UpdateStatus::kCannotRead;
  // Renaming over a file needs only a writable directory; the file must be
  // writable itself, as if it were rewritten in place.
  if (!open_fd(target.c_str(), O_WRONLY)) return UpdateStatus::kCannotWrite;

  LineReader reader(in.get());
  FdSink out(temp->fd());
  switch (rewrite(reader, out)) {
    case RewriteStatus::kDone:
      break;
    case RewriteStatus::kReadFailed:
      return UpdateStatus::kCannotRead;
    case RewriteStatus::kWriteFailed:
      return UpdateStatus::kCannotWrite;
  }
  if (!out.flush() || !temp->commit(target, st)) return UpdateStatus::kCannotWrite;
  return UpdateStatus::kDone;
}

bool create_file(const std::string& path, std::string_view text) {
  UniqueFd fd = open_fd(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!fd) return false;
  if (!write_all(fd.get(), text) || !sync_fd(fd.get()) || fd.close() != 0) {
    (void)::unlink(path.c_str());
    return false;
  }
  sync_directory_of(path);
  return true;
}

}  // namespace vorlix::profile
