#include "door_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "profile/profile.h"
#include "rules/numbers.h"
#include "support/door_files.h"

extern char** environ;

namespace vorlix::bench {

std::string built_door_path() {
  return std::string(VORLIX_BIN_DIR) + "/vorlix";
}

std::string built_profile_tool_path() {
  return VORLIX_PROFILE_TOOL;
}

std::string built_preview_tool_path() {
  return VORLIX_PREVIEW_TOOL;
}

void write_file_with_long_run(const std::string& path, std::string_view head, char fill,
                              std::size_t count, std::string_view tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const std::string block(1 << 20, fill);
  for (std::size_t left = count; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string example_configuration() {
  return testing::read_file(std::string(VORLIX_SOURCE_DIR) + "/examples/vorlix.CTL");
}

std::string with_com1(std::string text, const std::string& device) {
  const std::string key = "\nCOM1=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return text + "\n[PORTS]\nCOM1=" + device + "\n";
  const std::size_t end = text.find('\n', at + key.size());
  return text.replace(at + key.size(), end - (at + key.size()), device);
}

std::string one_section_configuration(const std::string& com1_device, int steps, int delay_colors,
                                      int delay_strings) {
  static constexpr std::array<const char*, 4> kGlow = {"FG_BLUE", "FG_LIGHTBLUE", "FG_LIGHTCYAN",
                                                       "FG_WHITE"};
  testing::StringSection welcome{
      std::to_string(delay_colors), "-=*  W E L C O M E   T O   V O R L I X  *=-", "18", "7", {},
      std::to_string(delay_strings)};
  for (int m = 1; m <= steps; ++m)
    welcome.colours.emplace_back(kGlow[static_cast<std::size_t>(m % 4)], "BG_BLACK");
  return "[MAIN]\nSTRINGANZ=1\nDOORINFO=DORINFO1.DEF\nFILETOCHECK=\nSTARTCLS=Y\n[PORTS]\nCOM1=" +
         com1_device + "\n" + welcome.render(1, "\n");
}

std::vector<SectionPlan> section_plan(const std::string& config_path) {
  const char* path = config_path.c_str();
  std::array<char, 16> value{};
  auto number = [&](const char* section, const char* key) {
    value.fill('\0');
    (void)profile::get_profile_string(path, section, key, value.data(),
                                      static_cast<std::int16_t>(value.size()));
    return rules::to_int16(value.data());
  };
  std::vector<SectionPlan> plan;
  const int count = number("MAIN", "STRINGANZ");
  for (int i = 1; i <= count; ++i) {
    const std::string section = "STRING_" + std::to_string(i);
    SectionPlan p;
    p.colours = std::max<int>(0, number(section.c_str(), "COLORS"));
    p.delay_colors = static_cast<std::uint16_t>(number(section.c_str(), "DELAY_COLORS"));
    p.delay_strings = static_cast<std::uint16_t>(number(section.c_str(), "DELAY_STRINGS"));
    plan.push_back(p);
  }
  return plan;
}

std::int64_t total_pause_ms(const std::vector<SectionPlan>& plan) {
  std::int64_t total = 0;
  for (const SectionPlan& p : plan)
    total += std::int64_t{p.colours} * p.delay_colors + p.delay_strings;
  return total;
}

DoorFolder::DoorFolder() {
  if (symlink(built_door_path().c_str(), program().c_str()) != 0)
    throw std::runtime_error("cannot link the door into " + path());
}

void DoorFolder::install(std::string_view config_text) const {
  // The door information file by its full path, so that a door run in this
  // process (whatever its working folder) finds it too.
  std::string text(config_text);
  const std::string relative = "DOORINFO=DORINFO1.DEF";
  if (const std::size_t at = text.find(relative); at != std::string::npos)
    text.replace(at, relative.size(), "DOORINFO=" + folder_.file("DORINFO1.DEF"));
  testing::write_file(config_path(), text);
  testing::write_file(folder_.file("DORINFO1.DEF"), testing::door_file("COM1", "1"));
}

double DoorRun::cpu_ms() const {
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

DoorRun start_door(const DoorFolder& folder, int stdout_fd, bool watch_memory) {
  return start_program(folder.program(), {}, folder.path(), stdout_fd, watch_memory);
}

DoorRun start_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, int stdout_fd, bool watch_memory) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // Like a door started by a host: a session of its own.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  DoorRun run;
  run.started_ns = now_ns();
  const int error =
      posix_spawn(&run.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  // posix_spawn returns once the program's own image runs.
  run.watched = watch_memory && ptrace(PTRACE_SEIZE, run.pid, nullptr, PTRACE_O_TRACEEXIT) == 0;
  return run;
}

namespace {

// The high-water mark of the resident memory of a process, in KiB.
double peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return 0;
}

// Handles one wait status of run: true when it has ended (and is reaped).
bool handle(DoorRun& run, int status, const rusage& usage) {
  if (WIFSTOPPED(status)) {
    int signal = WSTOPSIG(status);
    if (run.watched && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      run.ended_ns = now_ns();
      run.peak_kib = peak_resident_kib(run.pid);
      signal = 0;
    }
    (void)ptrace(PTRACE_CONT, run.pid, nullptr, signal);
    return false;
  }
  if (run.ended_ns == 0) run.ended_ns = now_ns();
  run.usage = usage;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace

void wait_door(DoorRun& run) {
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(run.pid, &status, 0, &usage) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("wait4");
    }
    if (handle(run, status, usage)) return;
  }
}

pid_t wait_any_door(DoorRun*& which, DoorRun* runs, std::size_t count) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t pid = wait4(-1, &status, 0, &usage);
    if (pid < 0 && errno == EINTR) continue;
    which = nullptr;
    if (pid < 0) return -1;
    for (std::size_t i = 0; i < count; ++i) {
      if (runs[i].pid == pid && handle(runs[i], status, usage)) {
        which = &runs[i];
        return pid;
      }
    }
  }
}

}  // namespace vorlix::bench
