// The file mapped through a read-only file mapping object and one view of
// it (the view keeps the object).
#include "integrity/mapped_file.h"

#include <windows.h>

#include "os/win32/common/native_handle.h"

namespace vorlix::integrity {

MappedFile::MappedFile(os::Handle file, std::uint64_t size) {
  const auto bytes = static_cast<std::size_t>(size);
  if (bytes == 0 || bytes != size) return;
  HANDLE mapping =
      CreateFileMappingW(win32::as_handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, bytes);
  CloseHandle(mapping);
  if (view == nullptr) return;
  view_ = view;
  size_ = bytes;
}

MappedFile::~MappedFile() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
}

}  // namespace vorlix::integrity
