// Handles on Windows: a HANDLE or a SOCKET, both held as os::Handle; the
// standard streams are the process's standard handles.
#include "common/handles.h"

#include <io.h>
#include <winternl.h>

#include <cerrno>

#include "common/unique_fd.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"

namespace vorlix {

using win32::as_handle;

namespace os {

int close_handle(Handle h) {
  // A socket is closed by the socket layer, which knows it as one
  // (getsockopt succeeds on it); everything else by CloseHandle.
  int type = 0;
  int size = sizeof type;
  if (::getsockopt(win32::as_socket(h), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                   &size) == 0) {
    if (::closesocket(win32::as_socket(h)) == 0) return 0;
    win32::set_errno_from_socket_error();
    return -1;
  }
  if (CloseHandle(as_handle(h)) != 0) return 0;
  win32::set_errno_from_last_error();
  return -1;
}

}  // namespace os

os::Handle standard_input() {
  return win32::from_handle(GetStdHandle(STD_INPUT_HANDLE));
}

os::Handle standard_output() {
  return win32::from_handle(GetStdHandle(STD_OUTPUT_HANDLE));
}

os::Handle standard_error() {
  return win32::from_handle(GetStdHandle(STD_ERROR_HANDLE));
}

bool is_terminal(os::Handle h) {
  DWORD mode = 0;
  return GetConsoleMode(as_handle(h), &mode) != 0;
}

bool is_open_for_writing(os::Handle h) {
  if (!os::is_valid(h)) return false;
  // The access the handle was granted: a file, pipe or socket opened to be
  // written has the right to write its data or append to it (the generic
  // rights are mapped to those when the handle is made).
  PUBLIC_OBJECT_BASIC_INFORMATION info{};
  ULONG length = 0;
  if (NtQueryObject(as_handle(h), ObjectBasicInformation, &info, sizeof info, &length) == 0) {
    constexpr ACCESS_MASK kWriting =
        FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL;
    return (info.GrantedAccess & kWriting) != 0;
  }
  // The console handles of systems before Windows 8 are no objects of the
  // system's: the console itself tells whether it is one.
  DWORD mode = 0;
  return GetConsoleMode(as_handle(h), &mode) != 0;
}

os::Handle handle_of_descriptor(int fd) {
  const intptr_t h = _get_osfhandle(fd);
  return h == -1 || h == -2 ? os::kNoHandle : static_cast<os::Handle>(h);
}

void ignore_broken_pipes() {
  // Nothing to do: a write to a pipe whose reader is gone fails with
  // ERROR_NO_DATA (EPIPE) and never ends the program.
}

}  // namespace vorlix
