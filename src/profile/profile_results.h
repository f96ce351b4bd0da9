// The results of the profile and line-file operations (profile.h,
// line_file.h, profile_source.h), one type an operation, so that a caller
// names what it tests for and the compiler keeps one operation's answer
// from being read as another's.
//
// Each value is the operation's small result code: the C interface hands
// them on as numbers (src/capi/ checks at compile time that its named
// numbers are these), and vorlix-profile makes its exit status of them.
// Success is 0 everywhere but in SectionResult, whose 0 is an answer.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vorlix::profile {

// get_profile_string, ProfileSource::get_string.
enum class LookupResult : std::uint8_t {
  kFound = 0,
  kCannotRead = 1,  // cannot be opened for reading, or a read error ended the scan
  kNotFound = 2,    // no such section, or no such key in it
};

// profile_section_exists.
enum class SectionResult : std::uint8_t {
  kAbsent = 0,  // read to its end without a header of the section
  kPresent = 1,
  kCannotRead = 2,  // cannot be opened for reading, or a read error came first
};

// write_profile_string, delete_profile_key.
enum class UpdateResult : std::uint8_t {
  kWritten = 0,
  kCannotRead = 1,   // the profile unchanged
  kCannotWrite = 3,  // the profile unchanged
};

// read_file_line.
enum class LineReadResult : std::uint8_t {
  kRead = 0,
  kCannotRead = 1,  // the buffer untouched
  kNoSuchLine = 2,  // the file ends before the line: the buffer holds ""
};

// replace_file_line.
enum class LineReplaceResult : std::uint8_t {
  kWritten = 0,
  kCannotRead = 1,   // the file unchanged
  kCannotWrite = 2,  // the file unchanged
};

// The result's code, as the C interface and the exit status give it.
template <class Result>
requires std::is_enum_v<Result>
constexpr std::uint8_t code_of(Result result) {
  return static_cast<std::uint8_t>(result);
}

}  // namespace vorlix::profile
