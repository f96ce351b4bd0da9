// The log on Windows: NAME.LOG beside the configuration.
#include "common/system_log.h"

namespace vorlix {

void set_log_identity(std::string_view /*ident*/, std::string_view /*beside*/) {
  // Windows: keeps IDENT and the path of IDENT.LOG in the folder of
  // beside, and the local time offset.
}

bool log_line(LogSeverity /*severity*/, std::string_view /*text*/) {
  // Windows: appends the line and CR LF to IDENT.LOG in one WriteFile
  // (CreateFileW(FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE |
  // FILE_SHARE_DELETE, OPEN_ALWAYS)), under a brief LockFileEx of one byte
  // far past the end so that nodes appending at once never interleave.
  return false;
}

}  // namespace vorlix
