// Writing a finished picture file.
//
// A picture is written whole or not at all, through the one whole-file
// writer (common/file_replacement.h): its bytes go into a new file beside
// the target, are synced, and then take the target's place with rename(2);
// the folder is synced after. On any failure the temporary file is removed
// and an existing target is left as it was. A symbolic link stays, and the
// file it leads to gets the picture; a file that is replaced keeps its mode
// and owner, and a new one gets 0666 less the umask. A target that exists
// and is not a regular file (/dev/stdout, a pipe) is written into directly.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::picture {

// 0 when every byte is in place, otherwise the errno of the failure.
[[nodiscard]] int write_picture_file(const std::string& path, std::string_view bytes);

}  // namespace vorlix::picture
