// FILETOCHECK's walk on a tree of 100,000 entries, with the values of at
// most 179 characters (the key's size) that cost it most: a link loop
// under 86 wildcards, ten levels of ten links each (ten billion paths),
// two wildcards over 99,000 long names with a pattern that makes a
// backtracking matcher work hard, and wildcards over the whole tree. Each
// must answer within 1 s: the walk's step limit and its one-pass matcher
// are what keep it there.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "rules/file_check.h"
#include "support/temp_dir.h"

namespace vorlix::bench {
namespace {

constexpr int kWideFolders = 600;
constexpr int kFilesEach = 165;  // with the rest of the tree, 100,000 entries

void make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + path);
}

void make_link(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("symlink " + path);
}

// The tree, made once for every benchmark of this file.
const testing::TempDir& tree() {
  static const std::unique_ptr<testing::TempDir> folder = [] {
    auto f = std::make_unique<testing::TempDir>();
    make_folder(f->file("wide"));
    const std::string long_name(200, 'a');
    for (int d = 0; d < kWideFolders; ++d) {
      const std::string sub = f->file("wide/d" + std::to_string(d));
      make_folder(sub);
      for (int n = 0; n < kFilesEach; ++n)
        testing::write_file(sub + "/" + long_name + std::to_string(n), "");
    }
    make_folder(f->file("loop"));
    make_link(".", f->file("loop/a"));
    make_link(".", f->file("loop/b"));
    for (int level = 0; level <= 10; ++level) {
      const std::string dir = f->file("level" + std::to_string(level));
      make_folder(dir);
      for (int l = 0; level < 10 && l < 10; ++l)
        make_link("../level" + std::to_string(level + 1), dir + "/l" + std::to_string(l));
    }
    return f;
  }();
  return *folder;
}

// Taken from the tree's folder, as the door takes a value from the folder
// it was started in.
void run_check(benchmark::State& state, const std::string& value, rules::FileCheck expected) {
  const std::string folder = tree().path().string();
  char back[4096];
  if (value.size() > 179 || ::getcwd(back, sizeof back) == nullptr ||
      ::chdir(folder.c_str()) != 0) {
    state.SkipWithError("the value is too long, or the folder cannot be entered");
    return;
  }
  for (auto _ : state) {
    if (rules::check_file_to_check(value.c_str()) != expected) {
      state.SkipWithError("a wrong answer");
      break;
    }
  }
  if (::chdir(back) != 0) state.SkipWithError("cannot go back");
}

std::string wildcards(std::string start, std::size_t end_size) {
  while (start.size() + 2 + end_size <= 179) start += "/*";
  return start;
}

void BM_FileCheckLinkLoop(benchmark::State& state) {
  run_check(state, wildcards("loop", 8) + "/nomatch", rules::FileCheck::kNotFound);
}
BENCHMARK(BM_FileCheckLinkLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FileCheckLinkLevels(benchmark::State& state) {
  std::string value = "level0";
  for (int i = 0; i < 10; ++i) value += "/*";
  run_check(state, value + "/nomatch", rules::FileCheck::kCutShort);
}
BENCHMARK(BM_FileCheckLinkLevels)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FileCheckLongNames(benchmark::State& state) {
  run_check(state, "wide/*/*" + std::string(168, 'a') + "b", rules::FileCheck::kCutShort);
}
BENCHMARK(BM_FileCheckLongNames)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FileCheckWholeTree(benchmark::State& state) {
  run_check(state, wildcards("*", 8) + "/nomatch", rules::FileCheck::kCutShort);
}
BENCHMARK(BM_FileCheckWholeTree)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix::bench
