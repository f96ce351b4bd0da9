/*
 * Runs a traced child from one system-call stop to the next until it enters a wanted call, and
 * leaves it stopped there until release_traced() detaches it. Linux accepts these requests only
 * from the tracing thread, so call both from the thread that started the child.
 */
#include "support/traced_program.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <algorithm>

namespace vorlix::testing {

bool hold_at_system_call(pid_t pid, std::initializer_list<long> calls) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;  // at the exec
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) return false;
    deliver = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
    // PTRACE_O_TRACESYSGOOD adds 0x80 to system-call stops, which tells them from a real SIGTRAP.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // a signal of its own: passed on
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
    // A call stops at entry and again at exit; at entry it has not been carried out yet.
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
        std::find(calls.begin(), calls.end(), static_cast<long>(info.entry.nr)) != calls.end())
      return true;
  }
}

bool release_traced(pid_t pid) {
  return ::ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0;
}

}  // namespace vorlix::testing
