// A handle of the system's that closes itself (system/native.h: a file
// descriptor, or on Windows a HANDLE or a SOCKET): movable, not copyable;
// close() reports what the destructor would drop.
#pragma once

#include <utility>

#include "system/native.h"

namespace vorlix {

namespace os {

// Closes h: 0, or -1 with errno set. A handle is closed once, even when
// closing it fails (retrying after EINTR could close another's).
int close_handle(Handle h);

}  // namespace os

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(os::Handle fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, os::kNoHandle)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, os::kNoHandle);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  [[nodiscard]] os::Handle get() const { return fd_; }
  [[nodiscard]] bool valid() const { return os::is_valid(fd_); }
  explicit operator bool() const { return valid(); }

  // Closes now: 0, or -1 with errno set.
  int close() {
    if (!valid()) return 0;
    return os::close_handle(std::exchange(fd_, os::kNoHandle)) == 0 ? 0 : -1;
  }
  void reset() { (void)close(); }
  [[nodiscard]] os::Handle release() { return std::exchange(fd_, os::kNoHandle); }

 private:
  os::Handle fd_ = os::kNoHandle;
};

}  // namespace vorlix
