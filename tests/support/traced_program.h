// Holding a program at one of its system calls, for a test that must act
// while the program is exactly there: a signal while it writes its log
// line, or while its temporary file is synced before the rename.
//
//   o.in_child = [] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; };
//   Process p(o);                                 // stops at its exec
//   ASSERT_TRUE(hold_at_system_call(p.pid(), {SYS_sendto}));
//   ::kill(p.pid(), SIGTERM);                     // comes as it goes on
//   ASSERT_TRUE(release_traced(p.pid()));
#pragma once

#include <sys/types.h>

#include <initializer_list>

namespace vorlix::testing {

// For a child of this process that asked to be traced before its exec
// (PTRACE_TRACEME): waits for its stop at the exec, then runs it until the
// entry of its first system call among `calls` (SYS_ numbers), passing on
// the signals it gets meanwhile, and leaves it held there, still traced.
// False when it ended, or could not be traced, before that.
bool hold_at_system_call(pid_t pid, std::initializer_list<long> calls);

// Lets a held program go on, traced no more; a signal sent to it while it
// was held reaches it now. False when the kernel refuses.
bool release_traced(pid_t pid);

}  // namespace vorlix::testing
