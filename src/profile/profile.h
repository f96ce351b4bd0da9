// Profiles: sectioned text files of "[SECTION]" headers and "KEY=VALUE"
// lines, looked up and rewritten one whole call at a time. Nothing is cached:
// every call opens, scans and closes the file.
//
// Results are small unsigned codes; 0 is success everywhere.
#pragma once

#include <cstdint>

namespace vorlix::profile {

// Looks up key in section.
//   0  found: value holds it, cut to size - 1 bytes, and every byte of the
//      buffer up to index size - 1 is written (zeros after the value)
//   1  the profile cannot be opened (or read): value untouched
//   2  no such section, or no such key in it: value untouched
// value may be null (then size is not looked at): the result alone tells
// whether the key exists. Otherwise size >= 1.
std::uint8_t get_profile_string(const char* profile_path, const char* section, const char* key,
                                char* value, std::int16_t size);

// 1 when a header of that section is present, 0 when the file was read to its
// end without one.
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
