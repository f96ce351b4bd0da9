// Opening a file that is there, on Windows: CreateFileW with OPEN_EXISTING
// (or TRUNCATE_EXISTING), sharing read, write and delete, so that a reader
// never keeps an update from replacing the file; the handle is not
// inherited (CreateFileW's default without security attributes).
#include "common/open_file.h"

#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

UniqueFd open_existing(const char* path, OpenFor how) {
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (how == OpenFor::reading_and_writing) access = GENERIC_READ | GENERIC_WRITE;
  if (how == OpenFor::writing_anew) {
    access = GENERIC_WRITE;
    disposition = TRUNCATE_EXISTING;
  }
  const HANDLE h = CreateFileW(win32::widen_path(path).c_str(), access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win32::set_errno_from_last_error();
    return UniqueFd();
  }
  return UniqueFd(win32::from_handle(h));
}

}  // namespace vorlix
