// Profiles: sectioned text files of "[SECTION]" headers and "KEY=VALUE"
// lines, looked up and rewritten one whole call at a time. Nothing is cached:
// every call opens, scans and closes the file. The format and the matching
// of names are described in profile_format.h, the reading of lines (line
// ends, carriage returns, Ctrl-Z, long lines, zero bytes) in line_reader.h.
//
// Results are small unsigned codes; 0 is success everywhere. No call prints
// anything; reporting is the caller's.
#pragma once

#include <cstdint>

namespace vorlix::profile {

// Looks up key in section: the first header of section opens the first body
// searched, and in a body the first key line of key gives the value. When a
// body lacks the key, the line beginning with '[' that ended it is examined
// as a header too, so a repeat of the section (directly after the body or
// further down) is searched next.
//   0  found: when value is given, it holds the value cut to size - 1 bytes,
//      followed by zero bytes up to and including index size - 1, so that
//      every byte of the buffer is written (with size < 1 nothing is written)
//   1  the profile cannot be opened for reading, or a read error ended the
//      scan: value untouched
//   2  no such section, or no such key in it: value untouched
// value may be null (size is then not looked at): the result alone tells
// whether the key exists.
std::uint8_t get_profile_string(const char* profile_path, const char* section, const char* key,
                                char* value, std::int16_t size);

// Tells whether a header of section is present anywhere in the profile.
//   1  a header of that section is present
//   0  the profile was read to its end without one
//   2  the profile cannot be opened for reading, or a read error ended the
//      scan before such a header was found
std::uint8_t profile_section_exists(const char* profile_path, const char* section);

// Sets key in section, creating the file, the section or the key as needed.
//   0  written; 1  the profile exists but cannot be read;
//   3  the temporary file, a new profile or the replacement cannot be written
std::uint8_t write_profile_string(const char* profile_path, const char* section, const char* key,
                                  const char* value, const char* temp_path);

// Removes the first line of key in the first occurrence of section.
//   0  rewritten (an absent section or key is no failure);
//   1  the profile cannot be read (a missing profile included);
//   3  the temporary file or the replacement cannot be written
std::uint8_t delete_profile_key(const char* profile_path, const char* section, const char* key,
                                const char* temp_path);

}  // namespace vorlix::profile
