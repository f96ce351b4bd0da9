// Runs a built program as a user would: its own argv[0], a working folder,
// standard output captured (a pipe) or given, standard error captured or
// not, a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace vorlix::testing {

struct ProcessResult {
  int exit_code = -1;  // -1 when the program ended by a signal
  int signal = 0;
  bool core_dumped = false;
  bool timed_out = false;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
};

struct ProcessOptions {
  std::string program;               // the file to execute
  std::vector<std::string> args;     // after argv[0]
  std::optional<std::string> argv0;  // default: program
  std::string cwd;                   // default: the test's own
  int stdout_fd = -1;                // -1: capture through a pipe
  int stdin_fd = -1;                 // -1: /dev/null
  bool capture_err = false;          // standard error through a pipe; else /dev/null
  std::chrono::milliseconds timeout{60000};
  // Descriptors the program inherits: {descriptor here, its number there}.
  std::vector<std::pair<int, int>> inherit;
  // Runs in the child right before exec; false makes the child end with
  // status 125. Only system calls belong here (the test may have threads).
  std::function<bool()> in_child;
};

// The user and the group nobody, whom a test running as root runs a
// program as to see it as any other user sees it.
inline constexpr unsigned kNobody = 65534;

// For ProcessOptions::in_child: become nobody, in the supplementary groups
// given and no other. False when the system refuses.
bool become_nobody(std::initializer_list<gid_t> groups = {});

class Process {
 public:
  explicit Process(const ProcessOptions& options);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();  // kills the program when it still runs

  [[nodiscard]] int pid() const { return pid_; }
  // Waits until the captured standard output holds text (false after the
  // limit, or when standard output is not captured).
  bool wait_for_output(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) const;
  // The standard output captured so far.
  [[nodiscard]] std::string output() const;
  // Waits for the end (or the time limit, then kills it).
  ProcessResult wait();

 private:
  int pid_ = -1;
  int out_read_ = -1;
  int err_read_ = -1;
  std::chrono::milliseconds timeout_;
  mutable std::mutex out_mutex_;
  std::string out_;
  std::string err_;
  std::thread reader_;
  std::thread err_reader_;
  bool waited_ = false;
  ProcessResult result_;
};

ProcessResult run_process(const ProcessOptions& options);

// The command line that starts `program` with argv (argv[0] first): argv
// itself, or, where the environment's VORLIX_TEST_EMULATOR names an
// emulator (make check-cross on a machine whose kernel has no binfmt
// handler for the tests' architecture), that emulator before a program of
// the tests' own architecture, the program's argv[0] kept (a relative
// program is looked for from cwd, the folder it will start in). Its first
// word is the file to execute (found on PATH when it has no slash). The
// programs that another program starts (a shell, tmux's shell, telnetd,
// sshd) are out of its reach: their tests carry the label binfmt.
std::vector<std::string> emulated_command(const std::string& program, std::vector<std::string> argv,
                                          const std::string& cwd = {});

// Runs program in the folder cwd as a user types it at a prompt: args after
// it, standard input from /dev/null, standard output and standard error
// captured apart.
ProcessResult run_program(const std::string& cwd, const std::string& program,
                          const std::vector<std::string>& args);

// The blank-separated words of a command line written out in a test
// ("render art.ans --raw"): no quoting, so no word holds a blank.
std::vector<std::string> words(std::string_view line);

// A pseudo-terminal pair standing for a caller's line: the program opens the
// slave (through [PORTS]), the test reads what the caller receives from the
// master in the background.
class PtyCaller {
 public:
  PtyCaller();
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;
  ~PtyCaller();

  [[nodiscard]] const std::string& slave_path() const { return pty_.slave_path(); }
  // Everything received so far.
  [[nodiscard]] std::string received() const;
  // Waits until the received bytes contain `text` (false after the limit).
  bool wait_for(const std::string& text,
                std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) const;
  // Everything the caller receives from a program that has ended: waits
  // until no one holds the line open any more and every byte is read.
  std::string received_after_exit(
      std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) const;
  // The caller hangs up: the master side closes.
  void hang_up();
  // Stops reading (the master stays open): a caller whose terminal has
  // stopped taking bytes.
  void stop_reading();

 private:
  void read_loop();

  PtyPair pty_;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string received_;
  // Counts the times the reader found nothing to read: the line quiet for a
  // moment, or closed with nothing left in it.
  unsigned idle_ = 0;
};

}  // namespace vorlix::testing
