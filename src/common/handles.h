// The program's standard streams as the system's handles, and what a
// handle is open as (POSIX: src/os/posix/common/handles.cpp).
#pragma once

#include "system/native.h"

namespace vorlix {

[[nodiscard]] os::Handle standard_input();
[[nodiscard]] os::Handle standard_output();
[[nodiscard]] os::Handle standard_error();

// True when h is a terminal: a terminal device, or the system's console.
[[nodiscard]] bool is_terminal(os::Handle h);

// True when h is open and may be written to.
[[nodiscard]] bool is_open_for_writing(os::Handle h);

// The handle behind a descriptor of the C library (the int that the C
// interface is given), kNoHandle when there is none. On POSIX the two are
// one.
[[nodiscard]] os::Handle handle_of_descriptor(int fd);

// From now on a write to a pipe or socket whose reader is gone fails with
// EPIPE, instead of ending the program (SIGPIPE on POSIX).
void ignore_broken_pipes();

}  // namespace vorlix
