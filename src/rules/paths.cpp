// The parts of the paths that do not differ by system; where the program
// is comes from the system (src/os/posix/rules/program_path.cpp).
#include "rules/paths.h"

#include <cstring>

#include "common/directory.h"
#include "common/file_info.h"
#include "common/path_names.h"
#include "profile/profile_format.h"

namespace vorlix::rules {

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
  FileInfo info;
  return file_info(path.c_str(), info) && info.kind == FileKind::regular;
}

std::string current_folder() {
  std::string folder = current_folder_path();
  return folder.empty() ? "." : folder;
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
  Directory dir(folder.empty() ? "." : folder.c_str());
  if (!dir.is_open()) return path;
  std::string best;
  while (const char* candidate = dir.next()) {
    if (!profile::names_equal(candidate, name)) continue;
    if (!best.empty() && std::strcmp(candidate, best.c_str()) >= 0) continue;
    if (is_regular_file(folder + candidate)) best = candidate;
  }
  return best.empty() ? path : folder + best;
}

}  // namespace vorlix::rules
