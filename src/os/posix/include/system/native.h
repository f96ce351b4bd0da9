// The system's own names for what shared code holds but never looks into:
// the one header that says which system the build is for. Its twin for
// Windows is src/os/win32/include/system/native.h; CMake puts the folder
// of the build's system on the include path, so shared code includes
// "system/native.h" and tests no macro.
//
// This is the POSIX side: handles are file descriptors, and a pause waits
// for a hang-up in ppoll(2).
#pragma once

#include <string_view>

namespace vorlix::os {

// An open file, device, socket or pipe.
using Handle = int;
inline constexpr Handle kNoHandle = -1;
// True for a handle that may be open: a descriptor is never negative.
constexpr bool is_valid(Handle h) {
  return h >= 0;
}

// What a watched pause waits on to learn at once that the caller hung up:
// a descriptor to poll, with the events asked for beside POLLHUP and
// POLLERR, which poll always reports. fd kNoHandle: nothing to wait on.
struct HangupWait {
  Handle fd = kNoHandle;
  short events = 0;
};

// The bytes that end a folder's name in a path.
inline constexpr std::string_view kPathSeparators = "/";

// Whether the system takes two names that differ only in the case of
// their ASCII letters for one file (a folder's wildcard match does too).
inline constexpr bool kNamesIgnoreCase = false;

}  // namespace vorlix::os
