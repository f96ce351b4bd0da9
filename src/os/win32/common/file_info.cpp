// What the system tells of a file, on Windows.
#include "common/file_info.h"

#include <cerrno>

#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"

namespace vorlix {

bool file_info(const char* /*path*/, FileInfo& /*info*/, Links /*links*/) {
  // Windows: CreateFileW(0 access, FILE_FLAG_BACKUP_SEMANTICS, with
  // FILE_FLAG_OPEN_REPARSE_POINT for Links::keep), then the handle's form.
  errno = ENOSYS;
  return false;
}

bool file_info(os::Handle h, FileInfo& info) {
  // Windows: a pipe's FileKind by getsockopt (a socket or a FIFO), a
  // console as a character device, and the change time from
  // GetFileInformationByHandleEx(FileBasicInfo).
  const HANDLE handle = win32::as_handle(h);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    win32::set_errno_from_last_error();
    return false;
  }
  info = FileInfo{};
  if (type == FILE_TYPE_CHAR) {
    info.kind = FileKind::character_device;
    return true;
  }
  if (type == FILE_TYPE_PIPE) {
    info.kind = FileKind::fifo;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION file{};
  if (GetFileInformationByHandle(handle, &file) == 0) {
    win32::set_errno_from_last_error();
    return false;
  }
  info.kind = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder
                                                                      : FileKind::regular;
  info.id = {file.dwVolumeSerialNumber,
             (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow};
  info.size = (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
  // FILETIME counts 100 ns from 1601; 11644473600 s lie between that and 1970.
  const std::uint64_t written = (std::uint64_t{file.ftLastWriteTime.dwHighDateTime} << 32) |
                                file.ftLastWriteTime.dwLowDateTime;
  info.modified_ns = (static_cast<std::int64_t>(written) - 116'444'736'000'000'000) * 100;
  info.changed_ns = info.modified_ns;
  return true;
}

bool same_open_file(os::Handle /*a*/, os::Handle /*b*/) {
  // Windows: disk files by FileId; two console handles are one console;
  // otherwise CompareObjectHandles.
  return false;
}

std::int64_t file_time_tick_ns() {
  // File times come from the system time, which moves by its clock
  // interrupt's increment (in 100 ns units).
  DWORD adjustment = 0;
  DWORD increment = 0;
  BOOL disabled = FALSE;
  if (GetSystemTimeAdjustment(&adjustment, &increment, &disabled) == 0) return 0;
  return static_cast<std::int64_t>(increment) * 100;
}

std::int64_t file_time_now_ns() {
  // FILETIME: 100 ns units since 1601.
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t units =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (static_cast<std::int64_t>(units) - 116'444'736'000'000'000) * 100;
}

}  // namespace vorlix
