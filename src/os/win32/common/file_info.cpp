// What the system tells of a file, on Windows: the handle's file
// information (the volume serial and the file index are its identity, the
// times FILETIMEs). A path is looked at through a handle opened with no
// access to the text (FILE_FLAG_BACKUP_SEMANTICS, which folders need),
// sharing everything, so that looking never gets in anyone's way; a device
// name is answered from the device table and never opened.
#include "common/file_info.h"

#include <winternl.h>

#include <cerrno>
#include <string>

#include "common/unique_fd.h"
#include "os/win32/common/device_names.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

namespace {

using win32::as_handle;

// FILETIME counts 100 ns from 1601; 11644473600 s lie between that and 1970.
std::int64_t nanoseconds(std::int64_t filetime) {
  return (filetime - 116'444'736'000'000'000) * 100;
}

std::int64_t nanoseconds(const FILETIME& t) {
  return nanoseconds(
      static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime));
}

bool disk_file_info(HANDLE handle, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION file{};
  if (GetFileInformationByHandle(handle, &file) == 0) {
    win32::set_errno_from_last_error();
    return false;
  }
  info = FileInfo{};
  info.kind = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder
                                                                      : FileKind::regular;
  info.id = {file.dwVolumeSerialNumber,
             (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow};
  info.size = (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
  info.modified_ns = nanoseconds(file.ftLastWriteTime);
  // The change time (of the text or of the file's own details) where the
  // file system keeps one; the last write otherwise.
  FILE_BASIC_INFO basic{};
  info.changed_ns =
      GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
              basic.ChangeTime.QuadPart != 0
          ? nanoseconds(basic.ChangeTime.QuadPart)
          : info.modified_ns;
  return true;
}

// A handle's kind by GetFileType: false with errno set for a handle the
// system does not know.
bool file_type(HANDLE handle, DWORD& type) {
  type = GetFileType(handle);
  if (type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) return true;
  win32::set_errno_from_last_error();
  return false;
}

bool is_socket(os::Handle h) {
  int type = 0;
  int size = sizeof type;
  return ::getsockopt(win32::as_socket(h), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                      &size) == 0;
}

// CompareObjectHandles (Windows 10 and later, in kernelbase): two handles
// of one object. Looked up once, so that an older system only loses this
// answer.
bool same_object(HANDLE a, HANDLE b) {
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const Compare compare = [] {
    const HMODULE module = GetModuleHandleW(L"kernelbase.dll");
    return module != nullptr ? reinterpret_cast<Compare>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "CompareObjectHandles")))
                             : nullptr;
  }();
  return compare != nullptr && compare(a, b) != 0;
}

// The name of the object a handle is open on (a device's: \Device\Serial0),
// empty when the system gives none.
std::wstring object_name(HANDLE handle) {
  alignas(UNICODE_STRING) unsigned char buffer[2048];
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectNameInformation, buffer, sizeof buffer, &length) != 0) return {};
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool file_info(const char* path, FileInfo& info, Links links) {
  if (const std::wstring device = win32::device_of_path(path); !device.empty()) {
    if (!win32::device_exists(device)) {
      errno = ENOENT;
      return false;
    }
    info = FileInfo{};
    info.kind = FileKind::character_device;
    return true;
  }
  const std::wstring wide = win32::widen_path(path);
  // Looked at without an open first: a path that reaches something the
  // system cannot describe as a file or folder (wine gives its host's
  // devices and FIFOs so, through Z:) would be opened by CreateFileW, and
  // opening a serial port raises its DTR line. Its kind stays unknown.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes) == 0) {
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER) {
      errno = win32::errno_of(error);
      return false;
    }
    info = FileInfo{};
    info.kind = FileKind::other;
    return true;
  }
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::keep) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::set_errno_from_last_error();
    return false;
  }
  const UniqueFd held(win32::from_handle(handle));
  if (!file_info(held.get(), info)) return false;
  if (links == Links::keep) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
      info.kind = FileKind::link;
  }
  return true;
}

bool file_info(os::Handle h, FileInfo& info) {
  const HANDLE handle = as_handle(h);
  DWORD type = 0;
  if (!file_type(handle, type)) return false;
  if (type == FILE_TYPE_DISK) return disk_file_info(handle, info);
  info = FileInfo{};
  if (type == FILE_TYPE_CHAR) {
    info.kind = FileKind::character_device;
  } else if (type == FILE_TYPE_PIPE) {
    info.kind = is_socket(h) ? FileKind::socket : FileKind::fifo;
  }
  return true;
}

bool same_open_file(os::Handle a, os::Handle b) {
  if (!os::is_valid(a) || !os::is_valid(b)) return false;
  DWORD type_a = 0;
  DWORD type_b = 0;
  if (!file_type(as_handle(a), type_a) || !file_type(as_handle(b), type_b)) return false;
  if (a == b) return true;
  if (type_a != type_b) return false;
  if (type_a == FILE_TYPE_DISK) {
    FileInfo info_a;
    FileInfo info_b;
    return disk_file_info(as_handle(a), info_a) && disk_file_info(as_handle(b), info_b) &&
           same_file(info_a, info_b);
  }
  // Every console handle of the process stands for its one console, as
  // every descriptor of a terminal stands for that terminal.
  if (type_a == FILE_TYPE_CHAR && is_console(as_handle(a)) && is_console(as_handle(b))) return true;
  if (same_object(as_handle(a), as_handle(b))) return true;
  // A device opened twice is two objects of one device, which its name
  // tells.
  if (type_a != FILE_TYPE_CHAR) return false;
  const std::wstring name = object_name(as_handle(a));
  return !name.empty() && name == object_name(as_handle(b));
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
