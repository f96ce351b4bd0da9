#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"
#include "common/write_all.h"

namespace vorlix::picture {

namespace {

constexpr int kTemporaryNameTries = 100;

// Removes the temporary file unless told it has taken the target's place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) (void)unlink(path_.c_str());
  }
  void keep() { kept_ = true; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool kept_ = false;
};

int write_and_close(UniqueFd fd, std::string_view bytes) {
  if (!write_all(fd.get(), bytes)) return errno;
  if (fd.close() != 0) return errno;
  return 0;
}

}  // namespace

int write_picture_file(const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (!fd) return errno;
    return write_and_close(std::move(fd), bytes);
  }

  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int n = 0; n < kTemporaryNameTries; ++n) {
    TemporaryFile temporary(folder + "." + name + "." + std::to_string(getpid()) + "." +
                            std::to_string(n));
    UniqueFd fd(open(temporary.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (const int err = write_and_close(std::move(fd), bytes); err != 0) return err;
    if (rename(temporary.path().c_str(), path.c_str()) != 0) return errno;
    temporary.keep();
    return 0;
  }
  return EEXIST;
}

}  // namespace vorlix::picture
