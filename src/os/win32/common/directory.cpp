// A folder's names on Windows: FindFirstFileExW and FindNextFileW over
// "FOLDER\*", the names as UTF-8. The folder itself is held open from the
// start (FILE_FLAG_BACKUP_SEMANTICS, sharing everything), so that info()
// tells of the folder being listed even when its path names another by
// then.
#include "common/directory.h"

#include <cerrno>
#include <string>

#include "common/unique_fd.h"
#include "os/win32/common/device_names.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

struct Directory::Listing {
  UniqueFd folder;
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW entry{};
  bool entry_pending = false;  // entry holds the first name, not given yet
  std::string name;

  ~Listing() {
    if (find != INVALID_HANDLE_VALUE) (void)FindClose(find);
  }
};

Directory::Directory(const char* path) {
  if (!win32::device_of_path(path).empty()) {
    errno = ENOTDIR;
    return;
  }
  std::wstring pattern = win32::widen_path(path);
  // Only a folder is opened (a device would act on its open).
  const DWORD attributes = GetFileAttributesW(pattern.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD error = GetLastError();
    errno = attributes == INVALID_FILE_ATTRIBUTES && error != ERROR_INVALID_PARAMETER
                ? win32::errno_of(error)
                : ENOTDIR;
    return;
  }
  const HANDLE folder = CreateFileW(pattern.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    win32::set_errno_from_last_error();
    return;
  }
  auto listing = std::make_unique<Listing>();
  listing->folder = UniqueFd(win32::from_handle(folder));
  FileInfo info;
  if (!file_info(listing->folder.get(), info)) return;
  if (info.kind != FileKind::folder) {
    errno = ENOTDIR;
    return;
  }
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
      pattern.back() != L':')
    pattern.push_back(L'\\');
  pattern.push_back(L'*');
  listing->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &listing->entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing->find != INVALID_HANDLE_VALUE) {
    listing->entry_pending = true;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    // (Not found: a drive's empty root, which lists not even "." and "..".)
    win32::set_errno_from_last_error();
    return;
  }
  listing_ = std::move(listing);
}

Directory::~Directory() = default;

bool Directory::info(FileInfo& out) const {
  if (!listing_) {
    errno = EBADF;
    return false;
  }
  return file_info(listing_->folder.get(), out);
}

const char* Directory::next() {
  if (!listing_ || listing_->find == INVALID_HANDLE_VALUE) return nullptr;
  if (!listing_->entry_pending && FindNextFileW(listing_->find, &listing_->entry) == 0)
    return nullptr;
  listing_->entry_pending = false;
  listing_->name = win32::narrow(listing_->entry.cFileName);
  return listing_->name.c_str();
}

}  // namespace vorlix
