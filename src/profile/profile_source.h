// Where a program's lookups in one profile come from: the door's reading of
// its configuration (profile_cache.h), an index of one reading
// (profile_index.h). Each gives get_profile_string's answer for its profile.
#pragma once

#include <cstdint>

#include "profile/profile_results.h"

namespace vorlix::profile {

class ProfileSource {
 public:
  ProfileSource() = default;
  ProfileSource(const ProfileSource&) = delete;
  ProfileSource& operator=(const ProfileSource&) = delete;
  virtual ~ProfileSource() = default;

  // get_profile_string(profile, section, key, value, size): the same
  // result, the value buffer filled the same way.
  virtual LookupResult get_string(const char* section, const char* key, char* value,
                                  std::int16_t size) const = 0;

 protected:
  ProfileSource(ProfileSource&&) = default;
  ProfileSource& operator=(ProfileSource&&) = default;
};

}  // namespace vorlix::profile
