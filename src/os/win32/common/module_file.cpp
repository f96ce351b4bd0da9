/*
 * Asks the system for the program's path, doubling the buffer until the whole path fits.
 */
#include "os/win32/common/module_file.h"

#include <windows.h>

#include "os/win32/common/wide_text.h"

namespace vorlix::win32 {

std::string own_module_file() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A cut-short path gives n equal to the size, so 260 grows to 520.
    if (n < path.size()) {
      path.resize(n);
      return narrow(path);
    }
    path.resize(path.size() * 2);  // cut short: a longer buffer
  }
}

}  // namespace vorlix::win32
