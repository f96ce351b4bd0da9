// Paths on POSIX: absolute from '/', the current folder from getcwd(3)
// and chdir(2).
#include "common/path_names.h"

#include <unistd.h>

#include <array>

namespace vorlix {

bool is_absolute_path(std::string_view path) {
  return path.starts_with('/');
}

std::string current_folder_path() {
  std::array<char, 4096> buf{};
  if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
  return buf.data();
}

bool change_current_folder(const char* path) {
  return ::chdir(path) == 0;
}

}  // namespace vorlix
