// write_profile_string and delete_profile_key: a rewrite of
// profile_rewrite.h, put in place of the profile by update_file().
#include <string>
#include <string_view>

#include "common/file_replacement.h"
#include "profile/file_update.h"
#include "profile/profile.h"
#include "profile/profile_rewrite.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

namespace {

// How often a new profile that another process has just created is looked
// at again (to be updated instead) before the write gives up: only a file
// that keeps appearing and vanishing again could use them all.
constexpr int kCreateTries = 100;

// A key line "key=value" read back must give key and value again, and no
// name or value may break the lines around it.
bool can_be_written(std::string_view section, std::string_view key, std::string_view value) {
  return fits_in_line(section) && fits_in_line(key) && fits_in_line(value) &&
         key.find('=') == std::string_view::npos && !key.starts_with('[');
}

}  // namespace

UpdateResult write_profile_string(const char* profile_path, const char* section, const char* key,
                                  const char* value, const char* temp_path) {
  if (profile_path == nullptr || section == nullptr || key == nullptr || value == nullptr ||
      !can_be_written(section, key, value)) {
    return UpdateResult::kCannotWrite;
  }
  for (int tries = 0; tries < kCreateTries; ++tries) {
    // A file that is there is updated (and refused unless it is a regular
    // one); a folder is no profile that can be read, and none is created in
    // its place; where nothing is, a new profile is created (at the end of
    // a link that leads nowhere). A link the kernel would not follow leads
    // nowhere for this process either.
    WriteTarget target;
    if (find_write_target(profile_path, target) != 0) return UpdateResult::kCannotWrite;
    if (target.exists) {
      if (target.info.kind == FileKind::folder) return UpdateResult::kCannotRead;
      return result_of<UpdateResult>(
          update_file(profile_path, target, temp_path, lookup_capacity(section, key, 0),
                      [&](LineReader& old_text, TextSink& out) {
                        return rewrite_with_key(old_text, out, section, key, value);
                      }));
    }
    const std::string text = std::string("[") + section + "]\r\n" + key + "=" + value + "\r\n";
    switch (create_file(target.path, text)) {
      case CreateStatus::kCreated:
        return UpdateResult::kWritten;
      case CreateStatus::kExists:
        continue;  // another process made it meanwhile: it is updated
      case CreateStatus::kFailed:
        return UpdateResult::kCannotWrite;
    }
  }
  return UpdateResult::kCannotWrite;
}

UpdateResult delete_profile_key(const char* profile_path, const char* section, const char* key,
                                const char* temp_path) {
  if (profile_path == nullptr) return UpdateResult::kCannotRead;
  if (section == nullptr || key == nullptr) return UpdateResult::kCannotWrite;
  return result_of<UpdateResult>(
      update_file(profile_path, temp_path, lookup_capacity(section, key, 0),
                  [&](LineReader& old_text, TextSink& out) {
                    return rewrite_without_key(old_text, out, section, key);
                  }));
}

}  // namespace vorlix::profile
