// Writing every byte to a descriptor: partial writes looped over, EINTR
// retried, a non-blocking descriptor waited on. The one place this is done.
#pragma once

#include <string_view>

namespace vorlix {

// True when every byte was written; false with errno set when the
// descriptor refused any of them (a full disk, a closed pipe, a line that
// is gone).
bool write_all(int fd, std::string_view bytes);

}  // namespace vorlix
