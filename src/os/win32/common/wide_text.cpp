// UTF-8 and UTF-16 through the system's own conversions.
#include "os/win32/common/wide_text.h"

#include <windows.h>

namespace vorlix::win32 {

namespace {

// text in code page `page`, or empty when flags refuse its bytes.
std::wstring converted(UINT page, DWORD flags, std::string_view text) {
  const int size = static_cast<int>(text.size());
  // This call only counts the units. The explicit size leaves out any terminator, so n is the
  // string's exact length.
  const int n = MultiByteToWideChar(page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  (void)MultiByteToWideChar(page, flags, text.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  return converted(CP_UTF8, 0, text);
}

std::wstring widen_path(std::string_view path) {
  if (path.empty()) return {};
  // The flag makes invalid bytes fail instead of turning into U+FFFD, and the empty result leads
  // to the second reading: a lone byte E9 is refused here and then read in the ANSI code page.
  std::wstring wide = converted(CP_UTF8, MB_ERR_INVALID_CHARS, path);
  return wide.empty() ? converted(CP_ACP, 0, path) : wide;
}

std::string narrow(std::wstring_view text) {
  // WideCharToMultiByte treats a size of 0 as an error, so empty text never reaches it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

}  // namespace vorlix::win32
