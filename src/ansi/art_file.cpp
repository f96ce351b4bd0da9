#include "ansi/art_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/file_info.h"
#include "common/open_file.h"

namespace vorlix::ansi {

ArtFile::ArtFile(const char* path) {
  if (path == nullptr) return;
  UniqueFd file = open_existing(path, OpenFor::reading);
  FileInfo info;
  if (!file || !file_info(file.get(), info) || info.kind == FileKind::folder) return;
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
