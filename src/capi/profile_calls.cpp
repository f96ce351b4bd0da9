// The C calls of profiles and line files: each hands its arguments, as
// they are, to the library's function of the same name and gives its
// result. The checks below keep the two in step: the same argument types
// in the same order, the same result type.
#include <type_traits>

#include "profile/line_file.h"
#include "profile/profile.h"
#include "vorlix/vorlix.h"

namespace profile = vorlix::profile;

static_assert(
    std::is_same_v<decltype(vorlix_get_profile_string), decltype(profile::get_profile_string)>);
static_assert(std::is_same_v<decltype(vorlix_profile_section_exists),
                             decltype(profile::profile_section_exists)>);
static_assert(
    std::is_same_v<decltype(vorlix_write_profile_string), decltype(profile::write_profile_string)>);
static_assert(
    std::is_same_v<decltype(vorlix_delete_profile_key), decltype(profile::delete_profile_key)>);
static_assert(std::is_same_v<decltype(vorlix_read_file_line), decltype(profile::read_file_line)>);
static_assert(
    std::is_same_v<decltype(vorlix_replace_file_line), decltype(profile::replace_file_line)>);

extern "C" {

uint8_t vorlix_get_profile_string(const char* profile_path, const char* section, const char* key,
                                  char* value, int16_t size) {
  return profile::get_profile_string(profile_path, section, key, value, size);
}

uint8_t vorlix_profile_section_exists(const char* profile_path, const char* section) {
  return profile::profile_section_exists(profile_path, section);
}

uint8_t vorlix_write_profile_string(const char* profile_path, const char* section, const char* key,
                                    const char* value, const char* temp_path) {
  return profile::write_profile_string(profile_path, section, key, value, temp_path);
}

uint8_t vorlix_delete_profile_key(const char* profile_path, const char* section, const char* key,
                                  const char* temp_path) {
  return profile::delete_profile_key(profile_path, section, key, temp_path);
}

uint8_t vorlix_read_file_line(const char* path, uint8_t skip, char* line, int16_t size) {
  return profile::read_file_line(path, skip, line, size);
}

uint8_t vorlix_replace_file_line(const char* path, uint8_t line_number, const char* text,
                                 const char* temp_path) {
  return profile::replace_file_line(path, line_number, text, temp_path);
}

}  // extern "C"
