// Handles on Windows: a HANDLE or a SOCKET, both held as os::Handle; the
// standard streams are the process's standard handles.
#include "common/handles.h"

#include <io.h>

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
  // Windows: the handle's granted access (NtQueryObject's
  // ObjectBasicInformation: FILE_WRITE_DATA or FILE_APPEND_DATA); until
  // then any handle the system knows counts.
  if (!os::is_valid(h)) return false;
  return GetFileType(as_handle(h)) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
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
