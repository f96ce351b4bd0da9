// A file's bytes mapped for reading, where the system maps files: the
// integrity check reads the program's image where the system's file cache
// holds it, without copying it through a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "system/native.h"

namespace vorlix::integrity {

class MappedFile {
 public:
  // The first size bytes of the open file; none where it cannot be mapped
  // (the caller then reads it).
  MappedFile(os::Handle file, std::uint64_t size);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  [[nodiscard]] std::span<const unsigned char> bytes() const {
    return {static_cast<const unsigned char*>(view_), size_};
  }

 private:
  void* view_ = nullptr;  // as the system gave it, to be given back
  std::size_t size_ = 0;
};

}  // namespace vorlix::integrity
