#include "profile/text_sink.h"

#include <cerrno>
#include <cstring>

#include "profile/fd_io.h"

namespace vorlix::profile {

FdSink::FdSink(os::Handle fd)
    : fd_(fd), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

bool FdSink::append(std::string_view bytes) {
  if (failed_) return false;
  if (bytes.size() > kBlockSize - used_) {
    if (!flush()) return false;
    // Bytes that would fill a block by themselves go out directly.
    if (bytes.size() >= kBlockSize) return write_out(bytes);
  }
  if (!bytes.empty()) std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool FdSink::flush() {
  if (failed_) return false;
  const std::size_t n = used_;
  used_ = 0;
  return write_out(std::string_view(block_.get(), n));
}

bool FdSink::write_out(std::string_view bytes) {
  if (write_all(fd_, bytes)) return true;
  failed_ = true;
  error_ = errno;
  return false;
}

}  // namespace vorlix::profile
