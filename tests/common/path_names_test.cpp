// The parts of a path: every form a configured or a started path takes.
#include "common/path_names.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vorlix {
namespace {

struct Case {
  std::string_view path;
  std::string_view base;
  std::string_view prefix;
  std::string_view folder;
};

constexpr Case kCases[] = {
    {"name", "name", "", "."},
    {"dir/name", "name", "dir/", "dir"},
    {"/name", "name", "/", "/"},
    {"/opt/doors/VORLIX.EXE", "VORLIX.EXE", "/opt/doors/", "/opt/doors"},
    {"a//b", "b", "a//", "a/"},
    {"//b", "b", "//", "/"},
    {"dir/", "", "dir/", "dir"},
    {"/", "", "/", "/"},
    {"", "", "", "."},
    {"./.hidden", ".hidden", "./", "."},
};

TEST(PathNames, SplitAtTheLastSlashAsWritten) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(base_name(c.path), c.base);
    EXPECT_EQ(folder_prefix(c.path), c.prefix);
    EXPECT_EQ(folder_of(c.path), c.folder);
  }
}

// The parts are views of the path itself, so a caller can put them
// together again.
TEST(PathNames, ThePrefixAndTheNameMakeThePath) {
  for (const Case& c : kCases) {
    const std::string joined = std::string(folder_prefix(c.path)) + std::string(base_name(c.path));
    EXPECT_EQ(joined, c.path);
  }
  static_assert(base_name("a/b") == "b" && folder_of("a/b") == "a");
}

}  // namespace
}  // namespace vorlix
