#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vorlix::testing {

namespace {

// Reads until end of file or an error. The mutex is held for the append alone, not for the
// blocking read, so wait_for_output() can search the text while the program is silent.
void read_all(int fd, std::string& out, std::mutex& mutex) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      const std::lock_guard<std::mutex> lock(mutex);
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
}

// The ELF class and machine of a program file (bytes 4 and 18, 19 of its
// header); empty for what is no ELF file.
std::string elf_kind(const std::string& path) {
  char header[20];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header,
                                                              "\x7f"
                                                              "ELF",
                                                              4) != 0)
    return {};
  return {header[4], header[18], header[19]};
}

}  // namespace

std::vector<std::string> emulated_command(const std::string& program, std::vector<std::string> argv,
                                          const std::string& cwd) {
  const char* emulator = std::getenv("VORLIX_TEST_EMULATOR");
  if (emulator == nullptr || *emulator == '\0') return argv;
  // Under the emulator the tests' own file reads as the one it loaded.
  static const std::string own = elf_kind("/proc/self/exe");
  const bool relative = !program.empty() && program[0] != '/' && !cwd.empty();
  if (own.empty() || elf_kind(relative ? cwd + "/" + program : program) != own) return argv;
  std::vector<std::string> line{emulator, "-0", argv.empty() ? program : argv[0], program};
  if (!argv.empty()) line.insert(line.end(), argv.begin() + 1, argv.end());
  return line;
}

Process::Process(const ProcessOptions& options) : timeout_(options.timeout) {
  int out_pipe[2] = {-1, -1};
  if (options.stdout_fd < 0 && pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int err_pipe[2] = {-1, -1};
  if (options.capture_err && pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv_text{options.argv0.value_or(options.program)};
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  const std::size_t words = argv_text.size();
  argv_text = emulated_command(options.program, std::move(argv_text), options.cwd);
  const bool emulated = argv_text.size() != words;
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    setsid();  // like a door started by a host: a session of its own
    const int in = options.stdin_fd >= 0 ? options.stdin_fd : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(options.stdout_fd >= 0 ? options.stdout_fd : out_pipe[1], 1);
    dup2(options.capture_err ? err_pipe[1] : open("/dev/null", O_WRONLY), 2);
    for (const auto& [here, there] : options.inherit) {
      if (here == there) {
        fcntl(here, F_SETFD, 0);  // keep it across exec
      } else {
        dup2(here, there);
      }
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.in_child && !options.in_child()) _exit(125);
    signal(SIGPIPE, SIG_DFL);
    if (emulated)
      execvp(argv[0], argv.data());
    else
      execv(options.program.c_str(), argv.data());
    _exit(127);
  }
  if (options.stdout_fd < 0) {
    close(out_pipe[1]);
    out_read_ = out_pipe[0];
    reader_ = std::thread([this] { read_all(out_read_, out_, out_mutex_); });
  }
  if (options.capture_err) {
    close(err_pipe[1]);
    err_read_ = err_pipe[0];
    err_reader_ = std::thread([this] { read_all(err_read_, err_, out_mutex_); });
  }
}

Process::~Process() {
  if (!waited_) {
    // wait() after the kill also joins the readers; destroying a std::thread that is still
    // joinable would end the whole test program.
    kill(pid_, SIGKILL);
    (void)wait();
  }
}

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      const std::lock_guard<std::mutex> lock(out_mutex_);
      if (out_.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string Process::output() const {
  const std::lock_guard<std::mutex> lock(out_mutex_);
  return out_;
}

ProcessResult Process::wait() {
  if (waited_) return result_;
  waited_ = true;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // The kill normally shows in the result too: signal 9 and exit_code still -1.
      result_.timed_out = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The readers finish once no process holds the write ends. They are joined before the
  // descriptors are closed, since they read from them until then.
  if (reader_.joinable()) reader_.join();
  if (err_reader_.joinable()) err_reader_.join();
  if (out_read_ >= 0) close(out_read_);
  if (err_read_ >= 0) close(err_read_);
  if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    result_.signal = WTERMSIG(status);
    result_.core_dumped = WCOREDUMP(status);
  }
  const std::lock_guard<std::mutex> lock(out_mutex_);
  result_.out = out_;
  result_.err = err_;
  return result_;
}

ProcessResult run_process(const ProcessOptions& options) {
  Process p(options);
  return p.wait();
}

bool become_nobody(std::initializer_list<gid_t> groups) {
  // The user goes last: once root is given up, the system would refuse to change the groups.
  return ::setgroups(groups.size(), groups.begin()) == 0 && ::setgid(kNobody) == 0 &&
         ::setuid(kNobody) == 0;
}

ProcessResult run_program(const std::string& cwd, const std::string& program,
                          const std::vector<std::string>& args) {
  ProcessOptions o;
  o.program = program;
  o.args = args;
  o.cwd = cwd;
  o.capture_err = true;
  return run_process(o);
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  // For "a  b" the first word is at 0 and ends at 1, and the next starts at 3. The last word has
  // end at npos: substr stops at the end of the line, and the next search gives npos, which ends
  // the loop.
  for (std::size_t at = line.find_first_not_of(' '); at != std::string_view::npos;) {
    const std::size_t end = line.find(' ', at);
    out.emplace_back(line.substr(at, end - at));
    at = line.find_first_not_of(' ', end);
  }
  return out;
}

PtyCaller::PtyCaller() {
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  reader_ = std::thread([this] { read_loop(); });
}

PtyCaller::~PtyCaller() {
  stop_reading();
  close(wake_[0]);
  close(wake_[1]);
}

void PtyCaller::read_loop() {
  char buf[4096];
  for (;;) {
    pollfd p[2] = {{pty_.master(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(p, 2, 5);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {  // nothing to read for a while
      std::lock_guard lock(mutex_);
      ++idle_;
      continue;
    }
    if (p[1].revents) return;
    if (p[0].revents & POLLIN) {
      const ssize_t n = read(pty_.master(), buf, sizeof buf);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
        continue;
      }
    }
    // Reached only when no bytes were read, as a successful read goes round again; what a closed
    // program left behind is therefore taken before the line counts as idle.
    if (p[0].revents & (POLLHUP | POLLERR)) {
      // Nobody has the slave open (yet, or any more), and nothing is left to
      // read: look again shortly.
      {
        std::lock_guard lock(mutex_);
        ++idle_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

std::string PtyCaller::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool PtyCaller::wait_for(const std::string& text, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (received().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::string PtyCaller::received_after_exit(std::chrono::milliseconds limit) const {
  // Idle moments seen from now on come after the last byte the program
  // wrote: once the reader has found nothing to read twice, it has all.
  unsigned seen = 0;
  {
    std::lock_guard lock(mutex_);
    seen = idle_;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      // With seen at 7, this waits for 9. The count to 8 may come from a poll that looked before
      // this call began; the one to 9 comes from a later look, which found nothing left.
      if (idle_ > seen + 1) return received_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return received();
}

void PtyCaller::stop_reading() {
  // After a join the thread is no longer joinable, so the destructor may call this again after
  // hang_up() or an earlier stop.
  if (reader_.joinable()) {
    const char c = 'x';
    (void)!write(wake_[1], &c, 1);
    reader_.join();
  }
}

void PtyCaller::hang_up() {
  // The reader has to end first, as it polls and reads the master that is closed next.
  stop_reading();
  pty_.close_master();
}

}  // namespace vorlix::testing
