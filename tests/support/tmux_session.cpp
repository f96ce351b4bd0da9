#include "support/tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

extern char** environ;

namespace vorlix::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The wrapper around the command: runs it, sets the pane's title to its
// exit status (the title travels through the terminal after the command's
// last byte, so once tmux shows it the screen is complete) and keeps the
// terminal open without touching it. A Ctrl-C or Ctrl-\ typed in the pane
// signals the terminal's whole foreground group, the wrapper with the
// command: the wrapper outlives it by a trap (an ignored signal would be
// the command's too; a trap is not inherited).
constexpr std::string_view kExitTitle = "tmux-session-exit:";
constexpr const char* kWrapper =
    R"(trap : INT QUIT; "$@"; s=$?; printf '\033]2;tmux-session-exit:%d\007' "$s"; exec sleep 2147483647)";

// Kills the server once the test process ($0) is gone.
constexpr const char* kWatchdog =
    R"(while kill -0 "$0" 2>/dev/null; do sleep 1; done; exec tmux -S "$1" kill-server)";

// tmux splits its command line at every argument that ends in ';' and
// takes a final "\;" as a literal ';'.
std::string tmux_arg(std::string_view s) {
  std::string out(s);
  // "X=b;" becomes "X=b\;". A semicolon elsewhere in the argument needs no escape.
  if (!out.empty() && out.back() == ';') out.insert(out.size() - 1, 1, '\\');
  return out;
}

// Owns both ends. Close-on-exec keeps the raw descriptors out of the child, which gets only the
// copies made onto 1 and 2.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() { close_all(); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // The -1 marks the end as closed, so the destructor does not close a number that may by then
    // belong to another file.
    fd[i] = -1;
  }
  void close_all() {
    close_end(0);
    close_end(1);
  }
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv with the environment env; collects its output.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);

  std::vector<char*> args;
  // These pointers borrow from argv and env, which must stay unchanged until the spawn returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawnp returns the error number itself rather than setting errno. It looks for the
  // program on this process's PATH, not on the one in env.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  // As long as the parent holds a write end open, reading that pipe cannot reach its end and the
  // loop below would not finish.
  out.close_end(1);
  err.close_end(1);

  RunResult r;
  // Both pipes are watched together: reading one to its end first could hang once the child has
  // filled the other and waits for room.
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data shows as a read of 0
      // bytes, which closes the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished stream no longer wakes it.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell's convention: a program killed by signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The environment of tmux and of everything it starts: only what makes a
// run reproducible (and the sanitizers' settings, when the caller has any).
std::vector<std::string> clean_environment(const std::string& home) {
  // PATH is taken over so that the command is found where the test would find it.
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
      "HOME=" + home,
      "LANG=C.UTF-8",
      "LC_ALL=C.UTF-8",
      "TERM=tmux-256color",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

std::string trim_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::string TmuxSession::tmux(const std::vector<std::string>& args) const {
  // socket_ must be set before the first call, which the constructor sees to.
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = run(argv, clean_environment(dir_.path().string()));
  if (r.status != 0) {
    std::string what = "tmux";
    for (const auto& a : args) what += " " + a;
    throw std::runtime_error(what + " failed (" + std::to_string(r.status) + "): " + r.err);
  }
  return r.out;
}

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options)
    : width_(options.width), height_(options.height) {
  if (argv.empty()) throw std::invalid_argument("TmuxSession needs a command");
  socket_ = dir_.file("tmux.sock");

  std::vector<std::string> args = {"set-option", "-g", "default-terminal", "tmux-256color", ";"};
  args.insert(args.end(), {"set-option", "-g", "status", "off", ";"});
  args.insert(args.end(), {"new-session", "-d", "-s", "main", "-P", "-F", "#{pane_id}"});
  args.insert(args.end(), {"-x", std::to_string(width_), "-y", std::to_string(height_)});

  if (!options.cwd.empty()) {
    args.emplace_back("-c");
    args.push_back(tmux_arg(options.cwd));
  }
  for (const auto& e : options.env) {
    args.emplace_back("-e");
    args.push_back(tmux_arg(e));
  }
  args.insert(args.end(), {"--", "sh", "-c", kWrapper, "tmux-session"});
  for (const auto& a : emulated_command(argv[0], argv)) args.push_back(tmux_arg(a));
  args.insert(args.end(), {";", "new-window", "-d", "-t", "main", "--", "sh", "-c", kWatchdog,
                           std::to_string(getpid()), tmux_arg(socket_)});
  pane_ = trim_line(tmux(args));
  if (pane_.empty() || pane_[0] != '%') throw std::runtime_error("tmux gave no pane: " + pane_);
}

namespace {
TmuxOptions sized(int width, int height) {
  TmuxOptions o;
  o.width = width;
  o.height = height;
  return o;
}
}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& argv, int width, int height)
    : TmuxSession(argv, sized(width, height)) {}

// dir_ is destroyed after this body, so the socket is still there for kill-server. tmux() throws
// on failure, and an exception leaving a destructor would end the test process.
TmuxSession::~TmuxSession() {
  try {
    (void)tmux({"kill-server"});
  } catch (const std::exception&) {
    // already gone
  }
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Once found, the status is kept, and later calls return it without asking tmux.
  while (!status_) {
    const std::string title =
        trim_line(tmux({"display-message", "-p", "-t", pane_, "#{pane_title}"}));
    if (title.starts_with(kExitTitle)) {
      status_ = std::atoi(title.c_str() + kExitTitle.size());
      break;
    }
    // Tested after the look at the title, so even a timeout of zero checks once.
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

VtermScreen TmuxSession::capture() const {
  // One client call asks for rows and cursor together, which keeps them from drifting apart. -e
  // keeps colours as escape sequences and -N keeps trailing spaces.
  const std::string out =
      tmux({"capture-pane", "-p", "-e", "-N", "-t", pane_, ";", "display-message", "-p", "-t",
            pane_, "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  // The capture's rows, one per line, then the cursor line. Attributes run
  // on from one row to the next, so the rows are fed in order.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t nl = out.find('\n', start);
    const std::size_t end = nl == std::string::npos ? out.size() : nl;
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) throw std::runtime_error("empty capture");
  int cx = 0;
  int cy = 0;
  int shown = 1;
  if (std::sscanf(lines.back().c_str(), "%d %d %d", &cx, &cy, &shown) != 3)
    throw std::runtime_error("no cursor in capture: " + lines.back());
  lines.pop_back();

  VtermScreen screen(width_, height_);
  for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(height_); ++i) {
    // The line breaks were cut off above, so each row is placed by an absolute move.
    screen.feed("\x1b[" + std::to_string(i + 1) + ";1H");
    screen.feed(lines[i]);
  }
  // tmux counts the cursor from 0 and the escape sequence from 1: "2 0 1" becomes row 1, column 3,
  // shown.
  screen.feed("\x1b[0m\x1b[" + std::to_string(cy + 1) + ";" + std::to_string(cx + 1) + "H");
  if (shown == 0) screen.feed("\x1b[?25l");
  return screen;
}

int TmuxSession::command_pid() const {
  const std::string shell = trim_line(tmux({"display-message", "-p", "-t", pane_, "#{pane_pid}"}));
  // Up to 500 looks, 10 ms apart, about five seconds. A command that has already ended also gives
  // -1, since the wrapper then has no child.
  for (int tries = 0; tries < 500; ++tries) {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = 0;
    if (children >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void TmuxSession::send_text(std::string_view text) {
  (void)tmux({"send-keys", "-t", pane_, "-l", "--", tmux_arg(text)});
}

void TmuxSession::send_key(std::string_view key) {
  (void)tmux({"send-keys", "-t", pane_, "--", tmux_arg(key)});
}

bool TmuxSession::wait_for_text(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Without -e the text has no colour sequences that could split the needle. Rows are separated
    // by newlines, so a needle wrapped over two rows is not found.
    const std::string text = tmux({"capture-pane", "-p", "-t", pane_});
    if (text.find(needle) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vorlix::testing
