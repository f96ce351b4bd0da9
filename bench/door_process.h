// The real door program, installed the way an operator installs a node: a
// folder with the program (a symbolic link to the built file, as many nodes
// share one program), its configuration and a door information file; then
// started and waited for as a host does, with the child's resource use.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "support/temp_dir.h"

namespace vorlix::bench {

// Where the built door is (the build tree of this benchmark).
std::string built_door_path();
// Where the built vorlix-profile is.
std::string built_profile_tool_path();
// Where the built vorlix-preview is.
std::string built_preview_tool_path();

// Writes the file at path: head, then `count` bytes `fill` (written a
// block at a time, never held whole), then tail.
void write_file_with_long_run(const std::string& path, std::string_view head, char fill,
                              std::size_t count, std::string_view tail);
// The example configuration shipped with the program.
std::string example_configuration();
// text with its [PORTS] COM1 line (or a new one) naming device.
std::string with_com1(std::string text, const std::string& device);

// A configuration of one string section: `steps` colour steps with
// `delay_colors` ms after each, then `delay_strings` ms.
std::string one_section_configuration(const std::string& com1_device, int steps, int delay_colors,
                                      int delay_strings);

// What a string section of a configuration asks for, read as the door reads
// it (pauses are unsigned 16-bit milliseconds).
struct SectionPlan {
  int colours = 0;
  std::uint16_t delay_colors = 0;
  std::uint16_t delay_strings = 0;
};
std::vector<SectionPlan> section_plan(const std::string& config_path);
// The total of the pauses of a plan, in milliseconds.
std::int64_t total_pause_ms(const std::vector<SectionPlan>& plan);

class DoorFolder {
 public:
  DoorFolder();
  // The configuration (VORLIX.CTL) and a door information file giving port
  // COM1 and graphics mode 1 (DORINFO1.DEF, named in the configuration by its
  // full path).
  void install(std::string_view config_text) const;
  [[nodiscard]] std::string program() const { return folder_.file("VORLIX.EXE"); }
  [[nodiscard]] std::string config_path() const { return folder_.file("VORLIX.CTL"); }
  [[nodiscard]] std::string path() const { return folder_.path().string(); }

 private:
  testing::TempDir folder_;
};

struct DoorRun {
  pid_t pid = -1;
  bool watched = false;         // stopped at its exit to read its peak memory
  std::int64_t started_ns = 0;  // just before the child was created
  std::int64_t ended_ns = 0;    // when it exited
  int exit_code = -1;           // -1 after a signal
  rusage usage{};
  double peak_kib = 0;  // VmHWM at the exit, when watched and readable

  [[nodiscard]] double wall_ms() const { return static_cast<double>(ended_ns - started_ns) / 1e6; }
  [[nodiscard]] double cpu_ms() const;
};

// Starts the door of folder in a session of its own, standard input from
// /dev/null, standard output on stdout_fd (the operator's screen), standard
// error to /dev/null, in its folder. Throws when it cannot be started.
//
// With watch_memory the door is stopped for a moment as it exits (ptrace,
// PTRACE_O_TRACEEXIT) to read the high-water mark of its resident memory.
// ru_maxrss cannot tell that: the kernel records in it the resident size
// of the image the child replaced at exec, and a child created by this
// process starts as a copy of it (megabytes of benchmark library) however
// small the door itself is.
DoorRun start_door(const DoorFolder& folder, int stdout_fd, bool watch_memory = false);
// The same for any program: program with args in cwd, standard input from
// /dev/null, standard output on stdout_fd, standard error to /dev/null.
DoorRun start_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, int stdout_fd, bool watch_memory = false);
// Waits for that door (wait4) and fills in the rest.
void wait_door(DoorRun& run);
// Waits for any one door: its pid, or -1 when none is left.
pid_t wait_any_door(DoorRun*& which, DoorRun* runs, std::size_t count);

}  // namespace vorlix::bench
