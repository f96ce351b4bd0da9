#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_replacement.h"
#include "common/unique_fd.h"
#include "common/write_all.h"

namespace vorlix::picture {

int write_picture_file(const std::string& path, std::string_view bytes) {
  WriteTarget target;
  if (const int err = find_write_target(path.c_str(), target); err != 0) return err;
  if (target.exists && !S_ISREG(target.st.st_mode)) {
    if (S_ISDIR(target.st.st_mode)) return EISDIR;
    // Opened through the path as given, so the kernel's rules decide.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (!fd) return errno;
    if (!write_all(fd.get(), bytes)) return errno;
    if (fd.close() != 0) return errno;
    return 0;
  }
  return write_whole_file(path.c_str(), bytes);
}

}  // namespace vorlix::picture
