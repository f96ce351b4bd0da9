/*
 * Creates a uniquely named folder and removes it with its contents when the object goes, and reads
 * or writes whole files as raw bytes. The constructor and the free helpers report failure by
 * throwing, while the destructor hands an error_code to each filesystem call and ignores what it
 * gets.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vorlix::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so tmpl holds the real folder name only after this call.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only files and folders behind: make them writable.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is visited before its contents, so it becomes readable before increment() has to
    // open it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  // The iterator gives only what lies below path_, so the folder itself needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
  // An absolute name would replace path_ altogether, by the rule of operator/, so name must be
  // relative.
  return (path_ / name).string();
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  auto p = path_ / name;
  write_file(p, bytes);
  return p.string();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Read in blocks: g++ 12 at -O3 sees a null dereference in
  // istreambuf_iterator that is not there, and warnings are errors.
  std::string bytes;
  char block[65536];
  // The last block is short and makes read() fail, yet gcount() still counts its bytes: a file of
  // 70000 bytes comes as 65536 and then 4464.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  // Not recursive: a subfolder adds its own name, not those of its contents.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::string program_path(std::string_view name) {
  return (std::filesystem::path(VORLIX_BIN_DIR) / name).string();
}

}  // namespace vorlix::testing
