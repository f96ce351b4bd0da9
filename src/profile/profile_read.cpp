// get_profile_string and profile_section_exists: a scan of profile_scan.h
// around one open file.
#include <fcntl.h>

#include <optional>

#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

std::uint8_t get_profile_string(const char* profile_path, const char* section, const char* key,
                                char* value, std::int16_t size) {
  if (profile_path == nullptr) return 1;
  if (section == nullptr || key == nullptr) return 2;
  const UniqueFd fd = open_fd(profile_path, O_RDONLY);
  if (!fd) return 1;
  LineReader reader(fd.get());
  const std::optional<KeyHit> hit = find_key(reader, section, key);
  if (!hit) return reader.failed() ? 1 : 2;
  if (value != nullptr) fill_value_buffer(hit->value, value, size);
  return 0;
}

std::uint8_t profile_section_exists(const char* profile_path, const char* section) {
  if (profile_path == nullptr) return 2;
  if (section == nullptr) return 0;
  const UniqueFd fd = open_fd(profile_path, O_RDONLY);
  if (!fd) return 2;
  LineReader reader(fd.get());
  if (find_section(reader, section)) return 1;
  return reader.failed() ? 2 : 0;
}

}  // namespace vorlix::profile
