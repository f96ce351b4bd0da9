// Writing a finished picture file.
//
// A picture is written whole or not at all: its bytes go into a new file
// beside the target (".NAME.<pid>.<n>", created exclusively with the usual
// permissions, 0666 less the umask), which then takes the target's place
// with rename(2). On any failure the temporary file is removed and an
// existing target is left as it was. A target that exists and is not a
// regular file (/dev/stdout, a pipe) is written into directly.
#pragma once

#include <string>
#include <string_view>

namespace vorlix::picture {

// 0 when every byte is in place, otherwise the errno of the failure.
[[nodiscard]] int write_picture_file(const std::string& path, std::string_view bytes);

}  // namespace vorlix::picture
