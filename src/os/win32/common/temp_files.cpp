// The temporary files' handlers on Windows.
#include "common/temp_files.h"

namespace vorlix {

void remove_temp_files_on_signals() {
  // Windows: a console control handler (SetConsoleCtrlHandler) that
  // removes every listed file (DeleteFileW, for_each_listed_temp_file),
  // then ends the program as the event would have.
}

}  // namespace vorlix
