// The file watch on Windows.
#include "profile/file_watch.h"

namespace vorlix::profile {

bool FileWatch::arm(const std::string& /*path*/) {
  // No change events here: a watch is never armed, so the cache looks at
  // the file before each batch of lookups, a step's (profile_cache.h), which
  // is what a system without such events gets on POSIX too. A watch by
  // ReadDirectoryChangesW on the file's folder would serve a local NTFS
  // volume only, and a step's look at the file costs far less than its
  // pause.
  return false;
}

void FileWatch::disarm() {
  watches_.clear();
}

bool FileWatch::unchanged() {
  return false;
}

}  // namespace vorlix::profile
