// Opening files as the profile library needs it: O_CLOEXEC always, EINTR
// retried.
#pragma once

#include <string_view>

#include "common/unique_fd.h"
#include "common/write_all.h"

namespace vorlix::profile {

// open(2) with O_CLOEXEC added. Empty (errno set) when it fails.
UniqueFd open_fd(const char* path, int flags, unsigned mode = 0);

// Writing every byte is vorlix::write_all (common/write_all.h).
using vorlix::write_all;

}  // namespace vorlix::profile
