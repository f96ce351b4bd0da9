#include "config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "presenter/paths.h"
#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile_scan.h"

namespace vorlix::check {

std::optional<ConfigFile> ConfigFile::load(const std::string& path, std::string& reason) {
  // The door takes only a regular file (symbolic links followed) as its
  // configuration.
  if (!presenter::is_regular_file(path)) {
    struct stat st {};
    reason = stat(path.c_str(), &st) != 0 ? std::strerror(errno) : "it is not a regular file";
    return std::nullopt;
  }
  const UniqueFd fd = profile::open_fd(path.c_str(), O_RDONLY);
  if (!fd) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  ConfigFile file;
  std::vector<char> block(64 * 1024);
  for (;;) {
    const ssize_t n = read(fd.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    file.bytes_.append(block.data(), static_cast<std::size_t>(n));
  }

  profile::LineReader reader{std::string_view(file.bytes_)};
  std::string_view line;
  while (reader.next(line)) file.lines_.push_back({reader.line_number(), std::string(line)});
  return file;
}

std::optional<ConfigFile::Value> ConfigFile::lookup(std::string_view section,
                                                    std::string_view key) const {
  profile::LineReader reader{std::string_view(bytes_)};
  const auto hit = profile::find_key(reader, section, key);
  if (!hit) return std::nullopt;
  return Value{std::string(hit->value), hit->line_number};
}

std::optional<std::size_t> ConfigFile::first_header(std::string_view section) const {
  profile::LineReader reader{std::string_view(bytes_)};
  return profile::find_section(reader, section);
}

std::string door_buffer(std::string_view value, std::size_t size) {
  std::vector<char> buffer(size);
  profile::fill_value_buffer(value, buffer.data(), static_cast<std::int16_t>(size));
  return buffer.data();
}

}  // namespace vorlix::check
