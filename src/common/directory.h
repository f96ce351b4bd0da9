// The names in a folder, as the system lists them: the one way shared code
// reads a folder (opendir(3) on POSIX: src/os/posix/common/directory.cpp).
#pragma once

#include <memory>

#include "common/file_info.h"

namespace vorlix {

class Directory {
 public:
  // Opens the folder at path ("." for the current one); is_open() tells
  // whether that worked, errno why not.
  explicit Directory(const char* path);
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory();

  [[nodiscard]] bool is_open() const { return listing_ != nullptr; }
  // What the open folder itself is (its FileId tells it apart from every
  // other folder): true, or false with errno set.
  [[nodiscard]] bool info(FileInfo& out) const;
  // The next name in the folder, "." and ".." among them where the system
  // lists them; null at the end (or when the folder cannot be read on).
  // The name lasts until the next call.
  [[nodiscard]] const char* next();

 private:
  struct Listing;
  std::unique_ptr<Listing> listing_;
};

}  // namespace vorlix
