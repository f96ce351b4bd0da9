// FILETOCHECK: does a file or folder matching the value exist?
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlix::rules {

// The most steps one walk takes: entries read from folders, folders opened
// and names looked up, each one step. Real values take a handful (a flag
// file, "/bbs/nodes/*/busy"); a value that would take more, through link
// loops or a huge tree, answers kCutShort within a fraction of a second
// instead of walking for hours.
inline constexpr std::size_t kFileCheckMostSteps = 100'000;

enum class FileCheck : std::uint8_t {
  kFound,
  kNotFound,
  kCutShort,  // kFileCheckMostSteps were taken without a match: as not found
};

// Whether something matches value, a path in which only * and ? are
// wildcards (brackets stand for themselves, and so do backslashes where
// they separate no folders; a wildcard's letters match either case where
// the system's names have none: os::kNamesIgnoreCase). Hidden files
// and folders count. A wildcard never matches the entries "." and "..", in
// whichever component it stands, a trailing slash or not: "flags/*" and
// "flags/*/" ask whether the folder holds anything (a folder), and
// "empty/*/../x" finds nothing in an empty folder. A component written out
// in full is looked up as it stands, so "flags/." and "../x" still count.
// The folders are walked depth first and the walk ends at the first match,
// so memory stays small whatever the pattern (one open folder a component);
// the value is matched here, never given to a shell or to glob(3). The walk
// is bounded: a folder it is already inside (the same device and inode,
// reached again through a link or "..") is not listed again, and it takes
// at most kFileCheckMostSteps steps.
FileCheck check_file_to_check(const char* value);

}  // namespace vorlix::rules
