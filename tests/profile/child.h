// Running test code and programs in child processes: a forked body whose
// verdict comes back through a pipe, and a program run with its standard
// output and standard error captured.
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

struct ToolRun {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
};

// Runs program with args in the folder cwd and waits for it.
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd);

// Starts program with args in cwd (standard streams on /dev/null, or
// standard output on out_fd); gives its process ID. Programs run by these
// helpers start with SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE at their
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
