// The system's own names for what shared code holds but never looks into:
// the one header that says which system the build is for. Its twin for
// POSIX is src/os/posix/include/system/native.h; CMake puts the folder of
// the build's system on the include path, so shared code includes
// "system/native.h" and tests no macro.
//
// This is the Windows side. It needs no system header: a handle is kept as
// the number it is, which is how a door file names one.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlix::os {

// An open file, device, pipe or console (a HANDLE), or a socket (a
// SOCKET): both fit a pointer-sized integer.
using Handle = std::intptr_t;
// INVALID_HANDLE_VALUE and INVALID_SOCKET, as that integer.
inline constexpr Handle kNoHandle = -1;
// True for a handle that may be open: neither kNoHandle nor the null
// handle that some calls give on failure.
constexpr bool is_valid(Handle h) {
  return h != kNoHandle && h != 0;
}

// What a watched pause waits on to learn at once that the caller hung up:
// an event object that is signalled when it does (the line's event for a
// socket's close, an overlapped wait for a serial port's carrier).
// kNoHandle: nothing to wait on; the pause asks the line every
// kWatchInterval.
struct HangupWait {
  Handle event = kNoHandle;
};

// The bytes that end a folder's name in a path.
inline constexpr std::string_view kPathSeparators = "\\/";

// Whether the system takes two names that differ only in the case of
// their ASCII letters for one file (a folder's wildcard match does too).
inline constexpr bool kNamesIgnoreCase = true;

}  // namespace vorlix::os
