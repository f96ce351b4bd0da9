// write_profile_string and delete_profile_key: a rewrite of
// profile_rewrite.h, put in place of the profile by update_file().
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "profile/file_update.h"
#include "profile/profile.h"
#include "profile/profile_rewrite.h"

namespace vorlix::profile {

namespace {

constexpr std::uint8_t kCannotRead = 1;
constexpr std::uint8_t kCannotWrite = 3;

std::uint8_t result_of(UpdateStatus status) { return result_code(status, kCannotWrite); }

// A key line "key=value" read back must give key and value again, and no
// name or value may break the lines around it.
bool can_be_written(std::string_view section, std::string_view key, std::string_view value) {
  return fits_in_line(section) && fits_in_line(key) && fits_in_line(value) &&
         key.find('=') == std::string_view::npos && !key.starts_with('[');
}

}  // namespace

std::uint8_t write_profile_string(const char* profile_path, const char* section, const char* key,
                                  const char* value, const char* temp_path) {
  if (profile_path == nullptr || section == nullptr || key == nullptr || value == nullptr ||
      !can_be_written(section, key, value)) {
    return kCannotWrite;
  }
  const std::string target = resolve_links(profile_path);

  // Only a regular file counts as an existing profile; on any other path
  // (nothing there, a directory) a new profile is created, or fails to be.
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    const std::string text = std::string("[") + section + "]\r\n" + key + "=" + value + "\r\n";
    return create_file(target, text) ? 0 : kCannotWrite;
  }
  return result_of(update_file(target, temp_path, [&](LineReader& old_text, TextSink& out) {
    return rewrite_with_key(old_text, out, section, key, value);
  }));
}

std::uint8_t delete_profile_key(const char* profile_path, const char* section, const char* key,
                                const char* temp_path) {
  if (profile_path == nullptr) return kCannotRead;
  if (section == nullptr || key == nullptr) return kCannotWrite;
  const std::string target = resolve_links(profile_path);
  return result_of(update_file(target, temp_path, [&](LineReader& old_text, TextSink& out) {
    return rewrite_without_key(old_text, out, section, key);
  }));
}

}  // namespace vorlix::profile
