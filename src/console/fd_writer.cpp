#include "console/fd_writer.h"

#include "common/write_all.h"

namespace vorlix::console {

void FdWriter::flush() {
  if (buffer_.empty()) return;
  (void)write_all(fd_, buffer_);  // the local screen is best effort
  buffer_.clear();
}

}  // namespace vorlix::console
