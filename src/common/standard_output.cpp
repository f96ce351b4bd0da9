#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorlix {

bool close_standard_output(std::string_view program) {
  // An error of an earlier write stays in the stream's error flag, with
  // its errno long gone; the flush and the close set errno themselves.
  errno = 0;
  const bool earlier = std::ferror(stdout) != 0;
  const bool flushed = std::fflush(stdout) == 0;
  int error = flushed ? 0 : errno;
  const bool closed = std::fclose(stdout) == 0;
  if (error == 0 && !closed) error = errno;
  if (!earlier && flushed && closed) return true;
  std::fprintf(stderr, "%.*s: cannot write the output: %s\n", static_cast<int>(program.size()),
               program.data(), error != 0 ? std::strerror(error) : "a write failed");
  return false;
}

}  // namespace vorlix
