#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "support/process.h"

namespace vorlix::testing {

namespace {

std::string read_fd(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
  return "the child exited with " + std::to_string(WEXITSTATUS(status));
}

int spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
          int out, int err, bool traced = false) {
  std::vector<std::string> text{program};
  text.insert(text.end(), args.begin(), args.end());
  const std::size_t words = text.size();
  text = emulated_command(program, std::move(text), cwd);
  const bool emulated = text.size() != words;
  std::vector<char*> argv;
  for (auto& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // The tool starts with the signals it handles at their defaults and
    // none held back, whatever the test runner left.
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out >= 0 ? out : null, 1);
    ::dup2(err >= 0 ? err : null, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    if (emulated)
      ::execvp(text[0].c_str(), argv.data());
    else
      ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

std::string in_child(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    const std::string verdict = body();
    std::size_t done = 0;
    while (done < verdict.size()) {
      const ssize_t n = ::write(fds[1], verdict.data() + done, verdict.size() - done);
      if (n <= 0) ::_exit(2);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string verdict = read_fd(fds[0]);
  ::close(fds[0]);
  const int status = wait_for(pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) verdict += describe(status);
  return verdict;
}

int start_tool(const std::string& program, const std::vector<std::string>& args,
               const std::string& cwd, int out_fd) {
  return spawn(program, args, cwd, out_fd, -1);
}

int start_traced_tool(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd) {
  return spawn(program, args, cwd, -1, -1, true);
}

int wait_for(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  return status;
}

}  // namespace vorlix::testing
