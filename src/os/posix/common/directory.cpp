// A folder's names on POSIX: readdir(3).
#include "common/directory.h"

#include <dirent.h>

#include <cerrno>

namespace vorlix {

struct Directory::Listing {
  DIR* dir;
};

Directory::Directory(const char* path) {
  if (DIR* dir = ::opendir(path)) listing_ = std::make_unique<Listing>(Listing{dir});
}

Directory::~Directory() {
  if (listing_) (void)::closedir(listing_->dir);
}

bool Directory::info(FileInfo& out) const {
  if (!listing_) {
    errno = EBADF;
    return false;
  }
  return file_info(::dirfd(listing_->dir), out);
}

const char* Directory::next() {
  if (!listing_) return nullptr;
  const dirent* entry = ::readdir(listing_->dir);
  return entry != nullptr ? entry->d_name : nullptr;
}

}  // namespace vorlix
