// Opening a file that is there, as every part of the program does: nothing
// is created, a terminal never becomes the controlling one, the handle is
// not inherited by programs started later, and an open that a signal
// interrupted is tried again. The one place this is done
// (src/os/posix/common/open_fd.cpp).
#pragma once

#include "common/unique_fd.h"

namespace vorlix {

enum class OpenFor {
  reading,
  reading_and_writing,
  writing_anew,  // for writing, emptied first (a regular file's text goes)
};

// The file at path, opened as `how` says. Empty, with errno set, when it
// cannot be.
[[nodiscard]] UniqueFd open_existing(const char* path, OpenFor how);

}  // namespace vorlix
