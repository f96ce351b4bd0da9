#include "presenter/file_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::presenter {

namespace {

bool has_wildcard(std::string_view component) {
  return component.find_first_of("*?") != std::string_view::npos;
}

bool is_dot_entry(std::string_view name) {
  return name == "." || name == "..";
}

// Whether name matches pattern, in which * stands for any run of bytes and
// ? for any one byte; every other byte, brackets and backslashes too, for
// itself. The last * is gone back to only: linear in practice, and the
// sizes are small (a component, a file name).
bool wild_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t after_star = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      after_star = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++after_star;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct Walk {
  std::vector<std::string_view> components;
  bool folder_only = false;  // the value ends in a slash
};

bool exists(const std::string& path, bool folder_only) {
  struct stat st {};
  if (folder_only) return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return lstat(path.c_str(), &st) == 0;
}

// Whether components[i..] match below path (which ends in a slash, or is
// empty for the current folder). Depth first, and done at the first match.
bool found_below(const Walk& walk, std::size_t i, std::string& path) {
  if (i == walk.components.size()) return exists(path.empty() ? "." : path, walk.folder_only);
  const std::string_view component = walk.components[i];
  const std::size_t length = path.size();
  const bool last = i + 1 == walk.components.size();
  if (!has_wildcard(component)) {
    path.append(component);
    if (!last) path.push_back('/');
    const bool found = found_below(walk, i + 1, path);
    path.resize(length);
    return found;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.empty() ? "." : path.c_str()),
                                                   closedir);
  if (!folder) return false;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (is_dot_entry(name) || !wild_match(component, name)) continue;
    path.append(name);
    // What a wildcard of the last component matches is there: the folder
    // holds it (a trailing slash still asks for a folder).
    bool found;
    if (last) {
      found = !walk.folder_only || exists(path, true);
    } else {
      path.push_back('/');
      found = found_below(walk, i + 1, path);
    }
    path.resize(length);
    if (found) return true;
  }
  return false;
}

}  // namespace

bool file_to_check_found(const char* value) {
  const std::string_view text = value;
  if (text.empty()) return false;
  Walk walk;
  walk.folder_only = text.back() == '/';
  std::string path = text.front() == '/' ? "/" : "";
  // Empty components (a doubled or a trailing slash) add nothing.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    if (slash > start) walk.components.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  if (walk.components.empty()) return exists(path, true);  // "/" alone
  return found_below(walk, 0, path);
}

}  // namespace vorlix::presenter
