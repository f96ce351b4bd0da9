/*
 * Works out the program's own path, the configuration that goes with it, and the real spelling of
 * a file name given in another case. default_configuration chains the first two: the resolved path
 * gives a folder, and the folder gives the configuration's name. Failures yield a fallback path or
 * an empty string, not an error. The current folder and PATH are read at each call, so the answers
 * can change between calls.
 */
#include "rules/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/path_names.h"
#include "profile/profile_format.h"

namespace vorlix::rules {

namespace {

std::string absolute(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return current_folder() + "/" + std::string(path);
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // Folders can pass X_OK as well, so the regular-file test keeps one from being taken for the
  // program.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string own_executable() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink writes no terminating zero, so the length has to come from n.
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
      // The search ends at a missing colon, not at empty text: PATH "/bin:" tries /bin and then
      // the current folder.
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  return own_executable();
}

std::string configuration_path(std::string_view program_path) {
  const std::size_t name_start = folder_prefix(program_path).size();
  const auto dot = program_path.rfind('.');
  // Only a dot inside the file name starts an extension: "/opt/v1.2/door" becomes
  // "/opt/v1.2/door.CTL", "door.exe" becomes "door.CTL", and a leading dot, as in ".door", is kept
  // as part of the name.
  if (dot != std::string_view::npos && dot > name_start)
    return std::string(program_path.substr(0, dot + 1)) + "CTL";
  return std::string(program_path) + ".CTL";
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string current_folder() {
  std::array<char, 4096> buf{};
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

std::string default_configuration(std::string_view argv0) {
  const std::string self = resolve_program_path(argv0);
  // vorlix beside self, its folder as written ("./vorlix" for a bare name).
  const std::string_view folder = folder_prefix(self);
  return configuration_path((folder.empty() ? std::string("./") : std::string(folder)) + "vorlix");
}

std::string file_of_any_case(const std::string& path) {
  if (is_regular_file(path)) return path;
  // The folder exactly as written: "dir/" (or "/") in front of the name.
  const std::string folder(folder_prefix(path));
  const std::string_view name = std::string_view(path).substr(folder.size());
  if (name.empty()) return path;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                                closedir);
  if (!dir) return path;
  std::string best;
  while (const dirent* entry = readdir(dir.get())) {
    const char* candidate = entry->d_name;
    if (!profile::names_equal(candidate, name)) continue;
    // Of several matches the lowest in byte order wins, whatever order readdir gives: "DOOR.SYS"
    // comes before "door.sys".
    if (!best.empty() && std::strcmp(candidate, best.c_str()) >= 0) continue;
    if (is_regular_file(folder + candidate)) best = candidate;
  }
  return best.empty() ? path : folder + best;
}

}  // namespace vorlix::rules
