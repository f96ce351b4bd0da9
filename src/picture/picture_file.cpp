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
  const std::string target = resolve_links(path.c_str());
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    UniqueFd fd(open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (!fd) return errno;
    if (!write_all(fd.get(), bytes)) return errno;
    if (fd.close() != 0) return errno;
    return 0;
  }
  return write_whole_file(target.c_str(), bytes);
}

}  // namespace vorlix::picture
