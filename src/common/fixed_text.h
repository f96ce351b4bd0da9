// Text put together in a fixed buffer without allocating: the formatting
// that a signal handler may use (plain byte copies only).
#pragma once

#include <cstddef>
#include <string_view>

namespace vorlix {

// Appends to buffer, cutting what does not fit.
class FixedText {
 public:
  FixedText(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  FixedText& add(std::string_view text);
  FixedText& add(char c);
  FixedText& add_number(long n, int min_digits = 1, char pad = '0');
  [[nodiscard]] std::string_view view() const { return {buffer_, used_}; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace vorlix
