// The names by which a path reaches a device instead of a file: the
// reserved DOS names (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, and
// CONIN$, CONOUT$), which are devices in every folder and with any
// extension ("C:\BBS\com1.txt" is the port), and the device namespace
// ("\\.\COM12"). Opening such a path can act on the device (a serial port
// raises DTR), so whoever only wants a file asks here first and never
// opens it.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::win32 {

// The device path names, as the system's device table knows it ("COM1",
// "NUL", "COM12", "PhysicalDrive0"), or empty when path names a file (or a
// folder). A path into the device namespace that names a drive's files
// ("\\.\C:\BBS", "\\?\C:\BBS", "\\?\UNC\server\share") is a file's.
[[nodiscard]] std::wstring device_of_path(std::string_view path);

// True when the device of that name (from device_of_path) is there:
// QueryDosDeviceW knows it. Nothing is opened.
[[nodiscard]] bool device_exists(const std::wstring& device);

// True for the names of the console (CON, CONIN$, CONOUT$).
[[nodiscard]] bool is_console_device(const std::wstring& device);

}  // namespace vorlix::win32
