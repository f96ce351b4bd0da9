// The end of what a tool writes to standard output through stdio: all of
// it in the file, and the file closed, or the failure told. A tool whose
// output is its answer (--help, --version) must not end well when that
// output did not arrive (a full disk, a closed descriptor, /dev/full).
#pragma once

#include <string_view>

namespace vorlix {

// The exit status of a tool whose output was not written (EX_IOERR).
inline constexpr int kExitOutputError = 74;

// Flushes standard output and closes it. False when a write or the close
// failed; then "PROGRAM: cannot write the output: REASON" goes to standard
// error. Nothing may be written to standard output afterwards.
bool close_standard_output(std::string_view program);

}  // namespace vorlix
