// The file mapped with mmap(2), private and read-only.
#include "integrity/mapped_file.h"

#include <sys/mman.h>

namespace vorlix::integrity {

MappedFile::MappedFile(os::Handle file, std::uint64_t size) {
  const auto bytes = static_cast<std::size_t>(size);
  if (bytes == 0 || bytes != size) return;
  void* p = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, file, 0);
  if (p == MAP_FAILED) return;
  view_ = p;
  size_ = bytes;
}

MappedFile::~MappedFile() {
  if (view_ != nullptr) munmap(view_, size_);
}

}  // namespace vorlix::integrity
