// The whole-file write, the same on every system: the target found, a file
// of another kind refused, the bytes written to a replacement and committed
// over the file (or as a new one). The replacement's own work is the
// system's (src/os/<system>/common/file_replacement.cpp).
#include "common/file_replacement.h"

#include <cerrno>

#include "common/file_info.h"
#include "common/system_io.h"

namespace vorlix {

int write_whole_file(const char* path, std::string_view bytes) {
  WriteTarget target;
  if (const int err = find_write_target(path, target); err != 0) return err;
  if (target.exists && target.info.kind == FileKind::folder) return EISDIR;
  if (target.exists && target.info.kind != FileKind::regular) return EINVAL;
  if (target.exists) {
    if (const int err = may_write_in_place(path); err != 0) return err;
  }
  FileReplacement replacement(
      target.path, target.exists ? FileReplacement::Kind::kReplacing : FileReplacement::Kind::kNew);
  if (replacement.error() != 0) return replacement.error();
  if (!write_all(replacement.fd(), bytes)) return errno;
  return replacement.commit(target.exists ? &target.info : nullptr);
}

}  // namespace vorlix
