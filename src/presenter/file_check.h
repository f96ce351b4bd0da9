// FILETOCHECK: does a file or folder matching the value exist?
#pragma once

namespace vorlix::presenter {

// True when something matches value, a path in which only * and ? are
// wildcards (brackets and backslashes stand for themselves). Hidden files
// and folders count; the entries "." and ".." that a wildcard matches do
// not, so "flags/*" asks whether the folder holds anything at all. The value
// reaches glob(3) only, never a shell.
bool file_to_check_found(const char* value);

}  // namespace vorlix::presenter
