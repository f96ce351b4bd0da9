#include "folder_config.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "profile/profile_format.h"
#include "rules/paths.h"

namespace vorlix::check {

namespace {

bool is_configuration_name(std::string_view name) {
  constexpr std::string_view kExtension = ".CTL";
  return name.size() > kExtension.size() &&
         profile::names_equal(name.substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace

FolderConfig folder_config(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  std::vector<std::string> configurations;
  std::vector<std::string> programs;
  while (dir) {
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (is_configuration_name(name))
      configurations.push_back(name);
    else if (access(path.c_str(), X_OK) == 0)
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
