#include "ansi/art_file.h"

#include <utility>

#include "common/file_info.h"
#include "common/open_file.h"
#include "common/system_io.h"

namespace vorlix::ansi {

ArtFile::ArtFile(const char* path) {
  if (path == nullptr) return;
  UniqueFd file = open_existing(path, OpenFor::reading);
  FileInfo info;
  if (!file || !file_info(file.get(), info) || info.kind == FileKind::folder) return;
  fd_ = std::move(file);
}

std::ptrdiff_t ArtFile::read(std::span<std::uint8_t> buffer) {
  return read_some(fd_.get(), {reinterpret_cast<char*>(buffer.data()), buffer.size()});
}

}  // namespace vorlix::ansi
