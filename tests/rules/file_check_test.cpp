// FILETOCHECK's walk on its own: the wildcards against a plain reference
// matcher, link loops that used to take exponential time, and the step
// limit of a walk that would take too long.
#include "rules/file_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace vorlix::rules {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The plain meaning of a wildcard component, * any run, ? one byte, every
// other byte itself: whether pattern[i..] matches name[j..], for every i
// and j from the ends back.
bool reference_match(std::string_view pattern, std::string_view name) {
  const std::size_t p = pattern.size();
  const std::size_t n = name.size();
  std::vector<std::vector<bool>> rest(p + 1, std::vector<bool>(n + 1, false));
  rest[p][n] = true;
  for (std::size_t i = p; i-- > 0;) {
    for (std::size_t j = n + 1; j-- > 0;) {
      if (pattern[i] == '*')
        rest[i][j] = rest[i + 1][j] || (j < n && rest[i][j + 1]);
      else
        rest[i][j] = j < n && (pattern[i] == '?' || pattern[i] == name[j]) && rest[i + 1][j + 1];
    }
  }
  return rest[0][0];
}

std::string random_text(std::mt19937& random, std::string_view alphabet, int longest) {
  std::uniform_int_distribution<int> length(1, longest);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

TEST(FileCheck, WildcardsMatchAsThePlainMeaningSays) {
  const testing::TempDir dir;
  std::mt19937 random(19);  // fixed: every run checks the same cases
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    names.push_back(random_text(random, "ab[", 7));
    const std::string folder = "n" + std::to_string(i);
    fs::create_directory(dir.path() / folder);
    dir.write(folder + "/" + names.back(), "");
  }
  // A long name against patterns that make a backtracking matcher work hard.
  const std::string long_name(255, 'a');
  names.push_back(long_name);
  fs::create_directory(dir.path() / "n60");
  dir.write("n60/" + long_name, "");

  std::vector<std::string> patterns = {"*",
                                       "?",
                                       "**",
                                       "*?*",
                                       "a*",
                                       "*a",
                                       "[*",
                                       "*" + std::string(177, 'a') + "b",
                                       "*" + std::string(177, 'a'),
                                       std::string(254, '?') + "*?",
                                       std::string(256, '?'),
                                       "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"};
  for (int i = 0; i < 200; ++i) patterns.push_back(random_text(random, "ab[*?", 8));
  for (const std::string& pattern : patterns) {
    for (std::size_t n = 0; n < names.size(); ++n) {
      const std::string value = dir.file("n" + std::to_string(n) + "/" + pattern);
      EXPECT_EQ(check_file_to_check(value.c_str()) == FileCheck::kFound,
                reference_match(pattern, names[n]))
          << "pattern " << pattern.substr(0, 30) << " name " << names[n].substr(0, 30);
    }
  }
}

// loop/a and loop/b lead back to loop: every wildcard doubled the paths.
TEST(FileCheck, LinkLoopsEndAndAnswerRight) {
  const testing::TempDir dir;
  fs::create_directory(dir.path() / "loop");
  fs::create_directory_symlink(".", dir.path() / "loop/a");
  fs::create_directory_symlink(".", dir.path() / "loop/b");
  fs::create_directory_symlink("..", dir.path() / "loop/up");
  dir.write("loop/flag", "");
  std::string many = dir.file("loop");
  while (many.size() + 2 + 7 <= 179) many += "/*";
  struct Case {
    std::string value;
    FileCheck expected;
  };
  const Case cases[] = {
      {many + "/nomatch", FileCheck::kNotFound},
      {many + "/flag", FileCheck::kNotFound},  // loop is entered once: loop/a/flag is not there
      {dir.file("loop/*/flag"), FileCheck::kFound},
      {dir.file("loop/a/b/a/flag"), FileCheck::kFound},  // no wildcard: looked up as it stands
      {dir.file("loop/*/up/loop/*/nomatch"), FileCheck::kNotFound},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(check_file_to_check(c.value.c_str()), c.expected) << c.value;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.value;
  }
}

// Ten levels of ten links each to the next level: no loop, but ten billion
// paths, far more than the step limit allows.
TEST(FileCheck, AWalkBeyondTheStepLimitIsCutShortAndFindsNothing) {
  const testing::TempDir dir;
  std::string value = dir.file("level0");
  for (int level = 0; level <= 10; ++level) {
    const std::string folder = "level" + std::to_string(level);
    fs::create_directory(dir.path() / folder);
    if (level == 10) break;
    for (int link = 0; link < 10; ++link)
      fs::create_directory_symlink("../level" + std::to_string(level + 1),
                                   dir.path() / folder / ("l" + std::to_string(link)));
    value += "/*";
  }
  dir.write("level10/flag", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(check_file_to_check((value + "/nomatch").c_str()), FileCheck::kCutShort);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(check_file_to_check((value + "/flag").c_str()), FileCheck::kFound)
      << "the first path down finds it within the limit";
}

}  // namespace
}  // namespace vorlix::rules
