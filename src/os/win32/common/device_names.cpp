#include "os/win32/common/device_names.h"

#include <windows.h>

#include <array>

#include "os/win32/common/wide_text.h"

namespace vorlix::win32 {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool is_drive(std::string_view name) {
  return name.size() == 2 && upper(name[0]) >= 'A' && upper(name[0]) <= 'Z' && name[1] == ':';
}

// The reserved name that a path's last component stands for: what comes
// before its first dot or colon, with trailing spaces dropped, as the
// system reads it ("com1.txt", "CON:", "nul .log").
std::string_view reserved_name_in(std::string_view component) {
  std::string_view stem = component.substr(0, component.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view name : kNames)
    if (equal_ignoring_case(stem, name)) return stem;
  // COMn and LPTn for the digits 1 to 9, and for the superscripts ¹ ² ³,
  // which the system counts as digits here.
  if (stem.size() < 4) return {};
  const std::string_view head = stem.substr(0, 3);
  if (!equal_ignoring_case(head, "COM") && !equal_ignoring_case(head, "LPT")) return {};
  const std::string_view digit = stem.substr(3);
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return stem;
  if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return stem;
  return {};
}

}  // namespace

std::wstring device_of_path(std::string_view path) {
  // "\\.\NAME" and "\\?\NAME" (either separator): the device namespace,
  // where only a drive or UNC leads back to files.
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
      (path[2] == '.' || path[2] == '?') && is_separator(path[3])) {
    const std::string_view rest = path.substr(4);
    const std::string_view first = rest.substr(0, rest.find_first_of("\\/"));
    const bool inside = first.size() < rest.size();
    // "\\.\C:\BBS" is a drive's file, where "\\.\C:" is the volume itself.
    if (inside && (is_drive(first) || equal_ignoring_case(first, "UNC"))) return {};
    return widen_path(first.empty() ? rest : first);
  }
  const std::size_t slash = path.find_last_of("\\/");
  std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash == std::string_view::npos && component.size() > 2 && component[1] == ':')
    component.remove_prefix(2);  // "C:CON"
  const std::string_view name = reserved_name_in(component);
  if (name.empty()) return {};
  std::wstring device = widen_path(name);
  for (wchar_t& c : device)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return device;
}

bool device_exists(const std::wstring& device) {
  // CON and its kin are the console, which the device table does not list.
  if (is_console_device(device)) return true;
  std::array<wchar_t, 1024> target{};
  return QueryDosDeviceW(device.c_str(), target.data(), static_cast<DWORD>(target.size())) != 0 ||
         GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

bool is_console_device(const std::wstring& device) {
  return device == L"CON" || device == L"CONIN$" || device == L"CONOUT$";
}

}  // namespace vorlix::win32
