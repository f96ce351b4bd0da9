#include "presenter/file_check.h"

#include <glob.h>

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

const char* last_component(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool has_wildcard(const char* text) {
  return std::strpbrk(text, "*?") != nullptr;
}

bool is_dot_entry(const char* path) {
  const char* name = last_component(path);
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

bool file_to_check_found(const char* value) {
  const std::string pattern = wildcard_pattern(value);
  const bool wild_name = has_wildcard(last_component(value));
  glob_t found{};
  const int r = glob(pattern.c_str(), GLOB_PERIOD | GLOB_NOSORT, nullptr, &found);
  bool any = false;
  if (r == 0) {
    for (std::size_t i = 0; i < found.gl_pathc && !any; ++i)
      any = !(wild_name && is_dot_entry(found.gl_pathv[i]));
  }
  globfree(&found);
  return any;
}

}  // namespace vorlix::presenter
