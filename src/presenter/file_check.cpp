#include "presenter/file_check.h"

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace vorlix::presenter {

namespace {

std::string wildcard_pattern(const char* value) {
  std::string pattern;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p == '[' || *p == '\\') pattern += '\\';
    pattern += *p;
  }
  return pattern;
}

bool is_dot_entry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Folder reading for glob(3) that never yields "." and "..". glob reads a
// folder only for a component holding a wildcard, and looks a component
// without one up directly, so this keeps the dot entries from every
// wildcard and from nothing else.
void* open_folder(const char* path) {
  return opendir(path);
}

dirent* read_folder(void* folder) {
  for (;;) {
    dirent* entry = readdir(static_cast<DIR*>(folder));
    if (entry == nullptr || !is_dot_entry(entry->d_name)) return entry;
  }
}

void close_folder(void* folder) {
  closedir(static_cast<DIR*>(folder));
}

int status_of(const char* path, struct stat* st) {
  return stat(path, st);
}

int link_status_of(const char* path, struct stat* st) {
  return lstat(path, st);
}

}  // namespace

bool file_to_check_found(const char* value) {
  const std::string pattern = wildcard_pattern(value);
  glob_t found{};
  found.gl_opendir = open_folder;
  found.gl_readdir = read_folder;
  found.gl_closedir = close_folder;
  found.gl_stat = status_of;
  found.gl_lstat = link_status_of;
  const int r = glob(pattern.c_str(), GLOB_PERIOD | GLOB_NOSORT | GLOB_ALTDIRFUNC, nullptr, &found);
  const bool any = r == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

}  // namespace vorlix::presenter
