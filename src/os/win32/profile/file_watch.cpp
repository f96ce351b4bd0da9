// The file watch on Windows.
#include "profile/file_watch.h"

namespace vorlix::profile {

bool FileWatch::arm(const std::string& /*path*/) {
  // Windows: ReadDirectoryChangesW on the file's folder (FILE_NOTIFY_CHANGE_
  // LAST_WRITE | SIZE | FILE_NAME | ATTRIBUTES), overlapped, for a path on
  // a local NTFS volume; until then events never stand for the path, and
  // the caller looks at the file as before.
  return false;
}

void FileWatch::disarm() {
  watches_.clear();
}

bool FileWatch::unchanged() {
  return false;
}

}  // namespace vorlix::profile
