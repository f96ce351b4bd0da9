// The running program's own file on POSIX.
#include "integrity/integrity.h"

namespace vorlix::integrity {

std::string own_program_file() {
  return "/proc/self/exe";
}

}  // namespace vorlix::integrity
