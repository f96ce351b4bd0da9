// A real terminal for tests: runs one command in a detached tmux server of
// its own and reads back what the pane shows.
//
//   TmuxSession tmux({program_path("vorlix"), "/L"}, 80, 25);
//   auto status = tmux.wait_for_exit();     // std::optional<int>, nullopt on time-out
//   VtermScreen pane = tmux.capture();      // cells, colours, cursor
//
// Every session has its own server socket in a temporary folder, no
// configuration file (-f /dev/null) and a clean environment (PATH, HOME set
// to the temporary folder, LANG and LC_ALL C.UTF-8, TERM tmux-256color in the
// pane), so sessions run side by side under CTest and as root in CI. The
// command is started without a shell, in a pane of exactly width x height
// cells, with standard input, output and error on the pane's terminal.
//
// When the command ends, a small wrapper tells the pane its exit status and
// keeps the pane's terminal open, so the screen and the cursor (position and
// visibility) stay exactly as the command left them until the session is
// destroyed. The destructor kills the server; should the test process die
// first, a watchdog inside the server kills it within a second or so.
//
// Failures to start or talk to tmux throw std::runtime_error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "support/vterm_screen.h"

namespace vorlix::testing {

// Set the members one by one (g++ 12 warns about designated initializers
// that leave members out).
struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string cwd;               // the command's working directory; empty: the test's
  std::vector<std::string> env;  // extra NAME=value settings for the command
};

class TmuxSession {
 public:
  // Starts argv (argv[0] looked up on PATH) in a new server.
  TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options);
  explicit TmuxSession(const std::vector<std::string>& argv, int width = 80, int height = 25);
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  // Waits until the command has ended and every byte it wrote has reached
  // the pane. Gives its exit status (128 + n after signal n), or nullopt
  // when it is still running after timeout.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // The pane as it is now: characters, colours, blink, cursor position and
  // visibility (from tmux's own cursor flag), as a VtermScreen of the
  // pane's size. tmux reports only the cells a program has written or that
  // lie before a written cell of their row: cells erased with a colour
  // beyond the last written one read as default blanks.
  [[nodiscard]] VtermScreen capture() const;

  // Types text into the pane, byte for byte.
  void send_text(std::string_view text);
  // Presses one named key (tmux key names: "Enter", "C-c", "Up", ...).
  void send_key(std::string_view key);

  // Waits until some row of the pane holds needle (UTF-8); false on time-out.
  bool wait_for_text(std::string_view needle,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // The command's process (the child of the pane's wrapper shell), once it
  // has started; -1 when it does not within a few seconds.
  [[nodiscard]] int command_pid() const;

  // The tmux server's socket, for a test that needs a tmux command of its own.
  [[nodiscard]] const std::string& socket() const { return socket_; }

  // Runs one tmux command on this server: its standard output, or throws
  // when it fails.
  std::string tmux(const std::vector<std::string>& args) const;

 private:
  TempDir dir_;
  std::string socket_;
  std::string pane_;  // the command's pane id, "%0"
  int width_;
  int height_;
  std::optional<int> status_;
};

}  // namespace vorlix::testing
