// The parts of a path, as the door and the tools name files: the last
// component, and the folder that holds it. Paths are taken as written:
// nothing is resolved, and a path that ends in a separator has an empty
// last component. A separator is what the system takes as one
// (os::kPathSeparators: '/' on POSIX).
#pragma once

#include <string>
#include <string_view>

#include "system/native.h"

namespace vorlix {

// What follows the last separator of path; all of path when it has none.
[[nodiscard]] constexpr std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.find_last_of(os::kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What stands before base_name(path), the separator that ends it kept:
// "dir/" of "dir/name", "/" of "/name", nothing of "name". Prefixed to
// another name, it names that file in the same folder, as written.
[[nodiscard]] constexpr std::string_view folder_prefix(std::string_view path) {
  return path.substr(0, path.size() - base_name(path).size());
}

// The folder that holds path, as a path of its own: folder_prefix(path)
// without its last separator, but "/" for a file in the root and "." for a
// bare name.
[[nodiscard]] constexpr std::string_view folder_of(std::string_view path) {
  const std::string_view prefix = folder_prefix(path);
  if (prefix.empty()) return ".";
  if (prefix.size() == 1) return prefix;  // "/"
  return prefix.substr(0, prefix.size() - 1);
}

// The system's own rules (src/os/posix/common/path_names.cpp).
//
// True when path names its file without the current folder's help (on
// POSIX: it begins with '/').
[[nodiscard]] bool is_absolute_path(std::string_view path);
// The current folder's absolute path; empty when the system cannot tell it
// (a folder removed meanwhile, or a path too long).
[[nodiscard]] std::string current_folder_path();
// Makes path the current folder: true, or false with errno set.
[[nodiscard]] bool change_current_folder(const char* path);

}  // namespace vorlix
