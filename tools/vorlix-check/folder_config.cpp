#include "folder_config.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/directory.h"
#include "common/file_info.h"
#include "profile/profile_format.h"
#include "rules/paths.h"

namespace vorlix::check {

namespace {

bool ends_in(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         profile::names_equal(name.substr(name.size() - extension.size()), extension);
}

// A program, as a folder's listing tells one: a file that may be executed,
// or one named as DOS and Windows name programs.
bool is_program(std::string_view name, const FileInfo& info) {
  return (info.permissions & 0111U) != 0 || ends_in(name, ".EXE");
}

}  // namespace

FolderConfig folder_config(const std::string& folder) {
  Directory dir(folder.c_str());
  std::vector<std::string> configurations;
  std::vector<std::string> programs;
  while (dir.is_open()) {
    const char* entry = dir.next();
    if (entry == nullptr) break;
    const std::string name = entry;
    FileInfo info;
    if (!file_info((folder + "/" + name).c_str(), info) || info.kind != FileKind::regular) continue;
    if (ends_in(name, ".CTL"))
      configurations.push_back(name);
    else if (is_program(name, info))
      programs.push_back(name);
  }
  std::sort(configurations.begin(), configurations.end());
  constexpr std::string_view kNameOne = ": name the one to check";
  const std::string lead = "no configuration named, and " + folder;
  if (configurations.empty()) return {{}, lead + " holds no .CTL file" + std::string(kNameOne)};
  if (configurations.size() == 1) return {configurations.front(), {}};

  // The door reads the configuration of its own name, in any case.
  std::vector<std::string> beside_their_door;
  for (const std::string& name : configurations) {
    const bool door_here = std::any_of(programs.begin(), programs.end(), [&](const auto& program) {
      return profile::names_equal(rules::configuration_path(program), name);
    });
    if (door_here) beside_their_door.push_back(name);
  }
  if (beside_their_door.size() == 1) return {beside_their_door.front(), {}};
  std::string names;
  for (const std::string& name : configurations) names += (names.empty() ? "" : ", ") + name;
  return {{}, lead + " holds several (" + names + ")" + std::string(kNameOne)};
}

}  // namespace vorlix::check
