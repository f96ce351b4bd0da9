// Where the program is, on Windows: the module's own file, whatever
// argv[0] says.
#include "os/win32/common/module_file.h"
#include "rules/paths.h"

namespace vorlix::rules {

std::string resolve_program_path(std::string_view /*argv0*/) {
  return win32::own_module_file();
}

}  // namespace vorlix::rules
