// The parts of a path, as the door and the tools name files: the last
// component, and the folder that holds it. Paths are taken as written:
// nothing is resolved, and a path that ends in "/" has an empty last
// component.
#pragma once

#include <string_view>

namespace vorlix {

// What follows the last '/' of path; all of path when it has none.
[[nodiscard]] constexpr std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// What stands before base_name(path), the '/' that ends it kept: "dir/" of
// "dir/name", "/" of "/name", nothing of "name". Prefixed to another name,
// it names that file in the same folder, as written.
[[nodiscard]] constexpr std::string_view folder_prefix(std::string_view path) {
  return path.substr(0, path.size() - base_name(path).size());
}

// The folder that holds path, as a path of its own: folder_prefix(path)
// without its last '/', but "/" for a file in the root and "." for a bare
// name.
[[nodiscard]] constexpr std::string_view folder_of(std::string_view path) {
  const std::string_view prefix = folder_prefix(path);
  if (prefix.empty()) return ".";
  if (prefix.size() == 1) return prefix;  // "/"
  return prefix.substr(0, prefix.size() - 1);
}

}  // namespace vorlix
