// A byte buffer in front of a file descriptor: appends collect in memory and
// go out in one write_all at flush.
// The local screen is best effort: when the descriptor refuses bytes (a
// closed pipe, a vanished terminal) they are dropped.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::console {

class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) { buffer_.reserve(kFlushAt * 2); }
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() { flush(); }

  void append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void append(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush();
  [[nodiscard]] int fd() const { return fd_; }

 private:
  static constexpr std::size_t kFlushAt = 16 * 1024;
  int fd_;
  std::string buffer_;
};

}  // namespace vorlix::console
