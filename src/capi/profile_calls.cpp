// The C calls of profiles and line files: each checks the values the C
// types admit and the library's function does not take, hands the rest to
// the library's function of the same name and gives its result as the
// number the header names. The checks below keep the two in step: the same
// arguments where the types are the same, and each named result the value
// of the library's result it stands for.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "capi/calls.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "profile/profile_rewrite.h"
#include "vorlix/vorlix.h"

namespace profile = vorlix::profile;
using profile::code_of;
using vorlix::capi::call_of;

static_assert(std::is_same_v<decltype(vorlix_profile_section_exists),
                             call_of<profile::profile_section_exists>>);
static_assert(
    std::is_same_v<decltype(vorlix_write_profile_string), call_of<profile::write_profile_string>>);
static_assert(
    std::is_same_v<decltype(vorlix_delete_profile_key), call_of<profile::delete_profile_key>>);

static_assert(VORLIX_OK == code_of(profile::LookupResult::kFound) &&
              VORLIX_CANNOT_READ == code_of(profile::LookupResult::kCannotRead) &&
              VORLIX_NOT_FOUND == code_of(profile::LookupResult::kNotFound));
static_assert(VORLIX_SECTION_ABSENT == code_of(profile::SectionResult::kAbsent) &&
              VORLIX_SECTION_PRESENT == code_of(profile::SectionResult::kPresent) &&
              VORLIX_SECTION_UNREADABLE == code_of(profile::SectionResult::kCannotRead));
static_assert(VORLIX_OK == code_of(profile::UpdateResult::kWritten) &&
              VORLIX_CANNOT_READ == code_of(profile::UpdateResult::kCannotRead) &&
              VORLIX_CANNOT_WRITE == code_of(profile::UpdateResult::kCannotWrite));
static_assert(VORLIX_OK == code_of(profile::LineReadResult::kRead) &&
              VORLIX_CANNOT_READ == code_of(profile::LineReadResult::kCannotRead) &&
              VORLIX_NO_SUCH_LINE == code_of(profile::LineReadResult::kNoSuchLine));
static_assert(VORLIX_OK == code_of(profile::LineReplaceResult::kWritten) &&
              VORLIX_CANNOT_READ == code_of(profile::LineReplaceResult::kCannotRead) &&
              VORLIX_LINE_NOT_WRITTEN == code_of(profile::LineReplaceResult::kCannotWrite));
// The out-of-range result is the C calls' own: no library result has its
// number.
static_assert(VORLIX_OUT_OF_RANGE > VORLIX_CANNOT_WRITE);
// The library's buffer sizes are 16-bit: every size the calls take is one.
static_assert(VORLIX_SIZE_MAX == INT16_MAX);

namespace {

// A buffer of size bytes as the library takes it. Sizes above
// VORLIX_SIZE_MAX are refused before this.
std::int16_t buffer_size(std::size_t size) {
  return static_cast<std::int16_t>(size);
}

}  // namespace

extern "C" {

uint8_t vorlix_get_profile_string(const char* profile_path, const char* section, const char* key,
                                  char* value, size_t size) {
  if (value != nullptr && size > VORLIX_SIZE_MAX) return VORLIX_OUT_OF_RANGE;
  return code_of(profile::get_profile_string(profile_path, section, key, value, buffer_size(size)));
}

uint8_t vorlix_profile_section_exists(const char* profile_path, const char* section) {
  return code_of(profile::profile_section_exists(profile_path, section));
}

uint8_t vorlix_write_profile_string(const char* profile_path, const char* section, const char* key,
                                    const char* value, const char* temp_path) {
  return code_of(profile::write_profile_string(profile_path, section, key, value, temp_path));
}

uint8_t vorlix_delete_profile_key(const char* profile_path, const char* section, const char* key,
                                  const char* temp_path) {
  return code_of(profile::delete_profile_key(profile_path, section, key, temp_path));
}

uint8_t vorlix_read_file_line(const char* path, unsigned skip, char* line, size_t size) {
  if (line != nullptr && size > VORLIX_SIZE_MAX) return VORLIX_OUT_OF_RANGE;
  return code_of(profile::read_file_line(path, skip, line, buffer_size(size)));
}

uint8_t vorlix_replace_file_line(const char* path, unsigned line_number, const char* text,
                                 const char* temp_path) {
  // A larger number is the library's rewrite without a change, which the C
  // call refuses instead.
  if (line_number >= profile::kReplaceableLines) return VORLIX_OUT_OF_RANGE;
  return code_of(
      profile::replace_file_line(path, static_cast<std::uint8_t>(line_number), text, temp_path));
}

}  // extern "C"
