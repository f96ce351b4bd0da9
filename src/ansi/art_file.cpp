#include "ansi/art_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vorlix::ansi {

ArtFile::ArtFile(const char* path) {
  if (path == nullptr) return;
  int fd = -1;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  UniqueFd file(fd);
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
