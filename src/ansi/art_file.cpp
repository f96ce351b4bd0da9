#include "ansi/art_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/open_fd.h"

namespace vorlix::ansi {

ArtFile::ArtFile(const char* path) {
  if (path == nullptr) return;
  UniqueFd file = open_fd(path, O_RDONLY | O_NOCTTY);
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  fd_ = std::move(file);
}

std::ptrdiff_t ArtFile::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

}  // namespace vorlix::ansi
