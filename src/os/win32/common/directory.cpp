// A folder's names on Windows.
#include "common/directory.h"

#include <cerrno>

namespace vorlix {

struct Directory::Listing {};

Directory::Directory(const char* /*path*/) {
  // Windows: FindFirstFileExW("path\\*", FindExInfoBasic) and
  // FindNextFileW, the names as UTF-8; the folder's FileId through
  // CreateFileW(FILE_FLAG_BACKUP_SEMANTICS).
  errno = ENOSYS;
}

Directory::~Directory() = default;

bool Directory::info(FileInfo& /*out*/) const {
  errno = EBADF;
  return false;
}

const char* Directory::next() {
  return nullptr;
}

}  // namespace vorlix
