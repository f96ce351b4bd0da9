// Whether a line target is standard output's own file, on Windows: a port
// by path is the device that standard output is open on when the port's
// name leads to that very device object; a handle by the handles.
#include "doorlink/line_target.h"

#include <windows.h>
#include <winternl.h>

#include <array>
#include <string>
#include <string_view>

#include "common/file_info.h"
#include "common/handles.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/common/wide_text.h"

namespace vorlix::doorlink {

namespace {

// The name of the device object that a device name (COM1, \\.\COM1, COM1:)
// stands for, as the object manager writes it (\Device\Serial0); empty
// when it stands for none.
std::wstring device_object_of(std::string_view path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) path.remove_prefix(4);
  if (path.ends_with(':')) path.remove_suffix(1);
  if (path.empty() || path.find_first_of("\\/") != std::string_view::npos) return {};
  std::array<wchar_t, 1024> target{};
  if (QueryDosDeviceW(win32::widen(path).c_str(), target.data(),
                      static_cast<DWORD>(target.size())) == 0)
    return {};
  return target.data();  // the first of the names it may list
}

// The name of the device object that h is open on; empty when the system
// does not tell.
std::wstring device_object_of(HANDLE h) {
  alignas(OBJECT_NAME_INFORMATION) std::array<unsigned char, 2048> buffer{};
  ULONG size = 0;
  if (!NT_SUCCESS(NtQueryObject(h, ObjectNameInformation, buffer.data(),
                                static_cast<ULONG>(buffer.size()), &size)))
    return {};
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  return {name->Name.Buffer, name->Name.Length / sizeof(wchar_t)};
}

}  // namespace

bool is_same_file_as(const LineTarget& target, os::Handle out_fd) {
  switch (target.kind) {
    case LineTarget::Kind::null_device:
      return false;
    case LineTarget::Kind::standard_output:
      return out_fd == standard_output();
    case LineTarget::Kind::device: {
      // The port is a name the door has not opened yet, and cannot open
      // to find out: a port opens for one handle at a time, and opening
      // it raises DTR. So the names must tell. A console is never a port.
      const HANDLE out = win32::as_handle(out_fd);
      DWORD mode = 0;
      if (!os::is_valid(out_fd) || GetFileType(out) != FILE_TYPE_CHAR ||
          GetConsoleMode(out, &mode) != 0)
        return false;
      const std::wstring device = device_object_of(target.path);
      const std::wstring open = device.empty() ? std::wstring() : device_object_of(out);
      return !open.empty() &&
             CompareStringOrdinal(device.data(), static_cast<int>(device.size()), open.data(),
                                  static_cast<int>(open.size()), TRUE) == CSTR_EQUAL;
    }
    case LineTarget::Kind::socket:
    case LineTarget::Kind::terminal:
      return os::is_valid(target.fd) && same_open_file(target.fd, out_fd);
  }
  return false;
}

}  // namespace vorlix::doorlink
