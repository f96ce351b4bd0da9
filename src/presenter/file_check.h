// FILETOCHECK: does a file or folder matching the value exist?
#pragma once

namespace vorlix::presenter {

// True when something matches value, a path in which only * and ? are
// wildcards (brackets and backslashes stand for themselves). Hidden files
// and folders count. A wildcard never matches the entries "." and "..", in
// whichever component it stands, a trailing slash or not: "flags/*" and
// "flags/*/" ask whether the folder holds anything (a folder), and
// "empty/*/../x" finds nothing in an empty folder. A component written out
// in full is looked up as it stands, so "flags/." and "../x" still count.
// The folders are walked depth first and the walk ends at the first match,
// so memory stays small whatever the pattern (one open folder a component);
// the value is matched here, never given to a shell or to glob(3).
bool file_to_check_found(const char* value);

}  // namespace vorlix::presenter
