// Test helpers for files: a temporary folder that vanishes with its object,
// and whole-file read and write.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace vorlix::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // path() / name, as a string.
  [[nodiscard]] std::string file(std::string_view name) const;
  // Writes bytes to path() / name and gives its path.
  std::string write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names in folder dir, in their order: for a test that no temporary or
// stray file is left beside the ones it made.
std::set<std::string> names_in(const std::filesystem::path& dir);

// Where the built programs are: <build>/<name>.
std::string program_path(std::string_view name);

}  // namespace vorlix::testing
