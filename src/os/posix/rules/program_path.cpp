// Where the program is, on POSIX: the path it was started by (argv[0],
// PATH), or what /proc/self/exe names.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "common/path_names.h"
#include "rules/paths.h"

namespace vorlix::rules {

namespace {

std::string absolute(std::string_view path) {
  if (is_absolute_path(path)) return std::string(path);
  return current_folder() + "/" + std::string(path);
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string own_executable() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string resolve_program_path(std::string_view argv0) {
  if (argv0.find('/') != std::string_view::npos) return absolute(argv0);
  if (!argv0.empty()) {
    const char* path_env = std::getenv("PATH");
    std::string_view dirs = path_env != nullptr ? path_env : "";
    while (path_env != nullptr) {
      const auto colon = dirs.find(':');
      std::string_view dir = dirs.substr(0, colon);
      if (dir.empty()) dir = ".";  // an empty entry is the current folder
      const std::string candidate = std::string(dir) + "/" + std::string(argv0);
      if (is_executable_file(candidate)) return absolute(candidate);
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  return own_executable();
}

}  // namespace vorlix::rules
