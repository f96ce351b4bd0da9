// Paths on Windows: absolute from a drive's root ("C:\", "C:/") or as a
// UNC name ("\\server\share"); the current folder from
// GetCurrentDirectoryW and SetCurrentDirectoryW.
#include "common/path_names.h"

#include <windows.h>

#include "os/win32/common/errors.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool is_absolute_path(std::string_view path) {
  if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_separator(path[2]))
    return true;
  return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

std::string current_folder_path() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, folder.data());
  if (n == 0 || n >= size) return {};
  folder.resize(n);
  return win32::narrow(folder);
}

bool change_current_folder(const char* path) {
  if (SetCurrentDirectoryW(win32::widen_path(path).c_str()) != 0) return true;
  win32::set_errno_from_last_error();
  return false;
}

}  // namespace vorlix
