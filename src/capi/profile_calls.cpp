// The C calls of profiles and line files: each hands its arguments, as
// they are, to the library's function of the same name and gives its
// result as the number the header names. The checks below keep the two in
// step: the same argument types in the same order, and each named result
// the value of the library's result it stands for.
#include <type_traits>

#include "profile/line_file.h"
#include "profile/profile.h"
#include "vorlix/vorlix.h"

namespace profile = vorlix::profile;
using profile::code_of;

namespace {

// The C call's type for a library function: the same arguments, the
// result a number.
template <class F>
struct CallOf;
template <class Result, class... Args>
struct CallOf<Result(Args...)> {
  using type = std::uint8_t(Args...);
};
template <auto& f>
using call_of = typename CallOf<std::remove_reference_t<decltype(f)>>::type;

}  // namespace

static_assert(
    std::is_same_v<decltype(vorlix_get_profile_string), call_of<profile::get_profile_string>>);
static_assert(std::is_same_v<decltype(vorlix_profile_section_exists),
                             call_of<profile::profile_section_exists>>);
static_assert(
    std::is_same_v<decltype(vorlix_write_profile_string), call_of<profile::write_profile_string>>);
static_assert(
    std::is_same_v<decltype(vorlix_delete_profile_key), call_of<profile::delete_profile_key>>);
static_assert(std::is_same_v<decltype(vorlix_read_file_line), call_of<profile::read_file_line>>);
static_assert(
    std::is_same_v<decltype(vorlix_replace_file_line), call_of<profile::replace_file_line>>);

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

extern "C" {

uint8_t vorlix_get_profile_string(const char* profile_path, const char* section, const char* key,
                                  char* value, int16_t size) {
  return code_of(profile::get_profile_string(profile_path, section, key, value, size));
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

uint8_t vorlix_read_file_line(const char* path, uint8_t skip, char* line, int16_t size) {
  return code_of(profile::read_file_line(path, skip, line, size));
}

uint8_t vorlix_replace_file_line(const char* path, uint8_t line_number, const char* text,
                                 const char* temp_path) {
  return code_of(profile::replace_file_line(path, line_number, text, temp_path));
}

}  // extern "C"
