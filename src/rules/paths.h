// Where the program is, and so where its configuration is.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::rules {

// The path the program was started by: argv0 when it holds a "/" (made
// absolute against the current folder, symbolic links not resolved, so a
// link or copy named y finds y.CTL beside itself); otherwise the file of that
// name found on PATH; otherwise what /proc/self/exe names.
std::string resolve_program_path(std::string_view argv0);

// The program path with its file name's extension replaced by "CTL", or
// ".CTL" appended when the file name has none (/opt/doors/VORLIX.EXE reads
// /opt/doors/VORLIX.CTL, /opt/doors/vorlix reads /opt/doors/vorlix.CTL). A
// dot that begins the file name starts no extension.
std::string configuration_path(std::string_view program_path);

// True when path names a regular file, symbolic links followed.
bool is_regular_file(const std::string& path);

// The absolute path of the current folder; "." when it cannot be told.
std::string current_folder();

// The configuration that the door installed beside another program of the
// package reads: the door is vorlix in the folder of the program started as
// argv0 (resolve_program_path), so its configuration is vorlix.CTL there.
std::string default_configuration(std::string_view argv0);

// The file the door takes for path, since DOS file names have no case (a
// host may write dorinfo1.def where DORINFO1.DEF is configured): path itself
// when it names a regular file; otherwise the regular file in the same
// folder whose name matches path's last component with the ASCII letters
// compared without regard to case (every other byte exact), the first in
// byte order (strcmp) when there are several; otherwise path unchanged.
// Only the last component is matched so: the folders must exist as
// written. The name found has the length of the name written.
std::string file_of_any_case(const std::string& path);

}  // namespace vorlix::rules
