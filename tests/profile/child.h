// Running test code and programs in child processes: a forked body whose
// verdict comes back through a pipe, and a program started with the
// signals a shell leaves it (its output and errors captured: run_program
// of support/process.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorlix::testing {

// Runs body in a forked child (for limits, user IDs and mount namespaces
// that must not touch the test process) and gives what body returned: empty
// for success, otherwise what went wrong. A child that dies gives a message
// saying how.
std::string in_child(const std::function<std::string()>& body);

// Starts program with args in cwd (standard streams on /dev/null, or
// standard output on out_fd); gives its process ID. Programs started here
// start with SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE at their
// defaults and no signal blocked.
int start_tool(const std::string& program, const std::vector<std::string>& args,
               const std::string& cwd, int out_fd = -1);

// As start_tool, the program traced by the caller (PTRACE_TRACEME before
// its exec): it stops at the exec, for the caller to go on with ptrace(2).
int start_traced_tool(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd);

// Waits for a child; its wait status.
int wait_for(int pid);

}  // namespace vorlix::testing
