// The system's error codes as errno values: every seam reports its
// failures in errno (common/), so a Windows call that fails sets errno
// from GetLastError() or WSAGetLastError() through this one table.
#pragma once

#include <cstdint>

namespace vorlix::win32 {

// The errno value for a Windows error code (a system error or a Windows
// Sockets one); EIO for one the table does not know.
[[nodiscard]] int errno_of(std::uint32_t error);

// errno = errno_of(GetLastError()), and likewise for the socket calls.
void set_errno_from_last_error();
void set_errno_from_socket_error();

}  // namespace vorlix::win32
