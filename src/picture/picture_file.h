// Writing a finished picture file.
//
// A picture is written whole or not at all, through the one whole-file
// writer (common/file_replacement.h): its bytes go into a new file beside
// the target, are synced, and then take the target's place with rename(2);
// the folder is synced after. On any failure the temporary file is removed
// and an existing target is left as it was. A symbolic link stays, and the
// file it leads to gets the picture, where the kernel would follow the link
// for this process (a link another user planted in a sticky world-writable
// folder is refused: fs.protected_symlinks); a file that is replaced must
// be one this process may open for writing (its permission bits, and
// fs.protected_regular), and keeps its mode and owner; a new one gets 0666
// less the umask. A target that exists and is not a regular file
// (/dev/stdout, a pipe) is opened through the path and written into.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::picture {

// 0 when every byte is in place, otherwise the errno of the failure.
[[nodiscard]] int write_picture_file(const std::string& path, std::string_view bytes);

}  // namespace vorlix::picture
