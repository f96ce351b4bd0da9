// FileInfo from a stat(2) result, for the POSIX parts that call stat(2)
// themselves.
#pragma once

#include <sys/stat.h>

#include "common/file_info.h"

namespace vorlix {

FileInfo info_of(const struct stat& st);

}  // namespace vorlix
