// os::Handle (an integer, as a door file writes it) as the system's HANDLE
// or SOCKET, for the Windows side's own calls.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include "system/native.h"

namespace vorlix::win32 {

inline HANDLE as_handle(os::Handle h) {
  return reinterpret_cast<HANDLE>(h);
}
inline SOCKET as_socket(os::Handle h) {
  return static_cast<SOCKET>(h);
}
inline os::Handle from_handle(HANDLE h) {
  return reinterpret_cast<os::Handle>(h);
}

}  // namespace vorlix::win32
