#include "picture/picture_file.h"

#include <cerrno>

#include "common/file_replacement.h"
#include "common/open_file.h"
#include "common/system_io.h"
#include "common/unique_fd.h"

namespace vorlix::picture {

int write_picture_file(const std::string& path, std::string_view bytes) {
  WriteTarget target;
  if (const int err = find_write_target(path.c_str(), target); err != 0) return err;
  if (target.exists && target.info.kind != FileKind::regular) {
    if (target.info.kind == FileKind::folder) return EISDIR;
    // Opened through the path as given, so the kernel's rules decide.
    UniqueFd fd = open_existing(path.c_str(), OpenFor::writing_anew);
    if (!fd) return errno;
    if (!write_all(fd.get(), bytes)) return errno;
    if (fd.close() != 0) return errno;
    return 0;
  }
  return write_whole_file(path.c_str(), bytes);
}

}  // namespace vorlix::picture
