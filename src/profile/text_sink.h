// Where a rewrite puts the new text: a file, through a block buffer whose
// every write is checked, or a string in memory (tests and fuzzers).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "system/native.h"

namespace vorlix::profile {

class TextSink {
 public:
  TextSink() = default;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  virtual ~TextSink() = default;

  // Takes bytes; false once the sink has refused any byte (it stays so).
  virtual bool append(std::string_view bytes) = 0;
};

class StringSink final : public TextSink {
 public:
  bool append(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

// Collects bytes in a block and writes whole blocks to fd (not owned).
// Nothing is written after the first failed write; error() keeps its errno.
class FdSink final : public TextSink {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit FdSink(os::Handle fd);
  bool append(std::string_view bytes) override;
  // Writes what the block still holds; false when this or any earlier write
  // failed.
  bool flush();
  [[nodiscard]] int error() const { return error_; }

 private:
  bool write_out(std::string_view bytes);

  os::Handle fd_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace vorlix::profile
