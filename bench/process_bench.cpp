#include "process_bench.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "base/clock.h"
#include "door_process.h"
#include "support/door_files.h"
#include "support/pty_pair.h"
#include "support/pty_reader.h"

namespace vorlix::bench {
namespace {

using testing::PtyPair;
using testing::PtyReader;
using testing::Received;

// The bytes that end every colour step on the caller's line (CUR_HIDDEN).
constexpr std::string_view kStepEnd = "\x1b[30m  \x1b[D";
// The last bytes of the closing code on the caller's line (CLS of VLX_END).
constexpr std::string_view kClosing = "\x1b[0m  \x1b[D\x1b[2J";

double ms_of(std::int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

void progress(const char* what) {
  std::fprintf(stderr, "== %s\n", what);
}

// Many pseudo-terminals and children at once need more descriptors than the
// usual soft limit of 1024.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The caller's view of a run's pauses: within a section, from the last byte
// of one step to the first byte of the next, less DELAY_COLORS. Besides the
// pause it holds the carrier test and the FGCOLOR fetch that open the next
// step, and whatever delays the delivery of either end.
void add_caller_overshoots(const Received& caller, const std::vector<SectionPlan>& plan,
                           std::vector<double>& out) {
  const std::vector<std::size_t> ends = caller.ends_of(kStepEnd);
  std::size_t at = 0;
  for (const SectionPlan& section : plan) {
    for (int m = 1; m < section.colours && at + static_cast<std::size_t>(m) < ends.size(); ++m) {
      const std::size_t end = ends[at + static_cast<std::size_t>(m) - 1];
      const std::int64_t gap = caller.arrival_of(end) - caller.arrival_of(end - 1);
      out.push_back(ms_of(gap) - section.delay_colors);
    }
    at += static_cast<std::size_t>(section.colours);
  }
}

long timer_slack_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/timerslack_ns");
  long ns = -1;
  in >> ns;
  return in ? ns : -1;
}

void example_runs(const ProcessOptions& options, ProcessFigures& f) {
  progress("whole runs of the example presentation");
  std::vector<double> cpu;
  std::vector<double> wall;
  std::vector<double> rss;
  std::vector<double> overshoot;
  for (int r = 0; r < options.example_runs; ++r) {
    const PtyPair caller(PtyPair::Slave::held_raw);
    const PtyPair screen(PtyPair::Slave::held_raw);
    PtyReader reader;
    const Received& line = reader.add(caller.master());
    reader.add(screen.master(), false);
    reader.start(true);
    DoorFolder folder;
    folder.install(with_com1(example_configuration(), caller.slave_path()));
    const std::vector<SectionPlan> plan = section_plan(folder.config_path());
    const auto pauses = static_cast<double>(total_pause_ms(plan));
    f.pauses_ms = pauses;

    DoorRun run = start_door(folder, screen.slave_fd(), true);
    if (r == 0) {
      // The door asks for a small timer slack at its start: see that it has it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      f.timer_slack_ns = timer_slack_of(std::to_string(run.pid));
      f.default_slack_ns = timer_slack_of("self");
    }
    wait_door(run);
    reader.stop();
    std::size_t steps = 0;
    for (const SectionPlan& p : plan) steps += static_cast<std::size_t>(p.colours);
    if (run.exit_code != 0 || line.arrivals_of(kStepEnd).size() != steps ||
        line.bytes.find(kClosing) == std::string::npos) {
      ++f.failed_runs;
      continue;
    }
    cpu.push_back(run.cpu_ms() / pauses);
    wall.push_back((run.wall_ms() - pauses) / pauses);
    if (run.peak_kib > 0) rss.push_back(run.peak_kib);
    add_caller_overshoots(line, plan, overshoot);
  }
  f.cpu_share = summarize(cpu);
  f.wall_over_pauses = summarize(wall);
  f.peak_kib = summarize(rss);
  f.caller_overshoot_ms = summarize(overshoot);
}

// A pause as the original platform made it: the processor spins on the
// clock until the time is up. Its processor time, as a share of the pause.
double busy_wait_share() {
  progress("reference: a busy-wait pause");
  double share = 0;
  std::thread spinner([&share] {
    timespec cpu0{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const std::int64_t start = now_ns();
    for (int i = 0; i < 10; ++i) {
      const std::int64_t deadline = now_ns() + 50'000'000;
      while (now_ns() < deadline) {
      }
    }
    const std::int64_t wall = now_ns() - start;
    timespec cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const std::int64_t cpu =
        (cpu1.tv_sec - cpu0.tv_sec) * 1'000'000'000LL + (cpu1.tv_nsec - cpu0.tv_nsec);
    share = static_cast<double>(cpu) / static_cast<double>(wall);
  });
  spinner.join();
  return share;
}

// The pause lengths the in-process samples cycle through, in milliseconds.
constexpr std::uint16_t kPauseLengths[] = {1, 2, 5, 10, 20, 3, 7, 15};

// The pause a door with a caller makes: watched, over a line whose caller
// stays (the writing end of a pipe that is never read or closed).
class QuietLine final : public base::PauseWatch {
 public:
  QuietLine() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~QuietLine() override {
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  [[nodiscard]] Hangup hangup() const override { return {fds_[1], 0}; }
  bool caller_present() override { return true; }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<double> door_clock_overshoots(int samples) {
  std::vector<double> out;
  std::thread sleeper([&] {
    base::reduce_timer_slack();  // as the door does at its start
    base::MonotonicClock clock;
    QuietLine line;
    for (int i = 0; i < samples; ++i) {
      const std::uint16_t ms =
          kPauseLengths[static_cast<std::size_t>(i) % std::size(kPauseLengths)];
      const std::int64_t t0 = now_ns();
      (void)clock.watched_pause_ms(ms, line);
      out.push_back(ms_of(now_ns() - t0) - ms);
    }
  });
  sleeper.join();
  return out;
}

// The reference: clock_nanosleep to an absolute deadline on CLOCK_MONOTONIC
// with the timer slack every thread gets by default.
std::vector<double> raw_sleep_overshoots(int samples) {
  std::vector<double> out;
  std::thread sleeper([&] {
    for (int i = 0; i < samples; ++i) {
      const std::uint16_t ms =
          kPauseLengths[static_cast<std::size_t>(i) % std::size(kPauseLengths)];
      timespec deadline{};
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      const std::int64_t t0 =
          static_cast<std::int64_t>(deadline.tv_sec) * 1'000'000'000 + deadline.tv_nsec;
      const std::int64_t end = t0 + std::int64_t{ms} * 1'000'000;
      deadline.tv_sec = static_cast<time_t>(end / 1'000'000'000);
      deadline.tv_nsec = static_cast<long>(end % 1'000'000'000);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      }
      out.push_back(ms_of(now_ns() - t0) - ms);
    }
  });
  sleeper.join();
  return out;
}

void in_process_pauses(const ProcessOptions& options, ProcessFigures& f) {
  progress("pauses in process: the door's clock and a bare clock_nanosleep");
  std::vector<double> door;
  std::vector<double> raw;
  // Side by side, so both see the same machine.
  std::thread a([&] { door = door_clock_overshoots(options.pause_samples); });
  std::thread b([&] { raw = raw_sleep_overshoots(options.pause_samples); });
  a.join();
  b.join();
  f.clock_overshoot_ms = summarize(door);
  f.raw_sleep_overshoot_ms = summarize(raw);
}

// What a caller sees of a pause at best: a thread sleeps to an absolute
// deadline with the door's timer slack, then writes one byte to a
// pseudo-terminal; the reader stamps its arrival. Arrival less deadline is
// the sleep's overshoot plus the pseudo-terminal's delivery after an idle
// wait (the kernel wakes a worker to pass the bytes on, then the reader).
void caller_reference(const ProcessOptions& options, ProcessFigures& f) {
  progress("reference: a bare sleep and write, seen by a pty caller");
  static constexpr std::uint16_t kSleeps[] = {20, 40, 60, 90};
  const PtyPair caller(PtyPair::Slave::held_raw);
  PtyReader reader;
  const Received& line = reader.add(caller.master());
  reader.start(true);
  std::vector<std::int64_t> deadlines;
  std::thread writer([&] {
    base::reduce_timer_slack();
    for (int i = 0; i < options.caller_reference_samples; ++i) {
      const std::uint16_t ms = kSleeps[static_cast<std::size_t>(i) % std::size(kSleeps)];
      timespec deadline{};
      clock_gettime(CLOCK_MONOTONIC, &deadline);
      const std::int64_t end = static_cast<std::int64_t>(deadline.tv_sec) * 1'000'000'000 +
                               deadline.tv_nsec + std::int64_t{ms} * 1'000'000;
      deadline.tv_sec = static_cast<time_t>(end / 1'000'000'000);
      deadline.tv_nsec = static_cast<long>(end % 1'000'000'000);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      }
      (void)!::write(caller.slave_fd(), "x", 1);
      deadlines.push_back(end);
    }
  });
  writer.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  reader.stop();
  std::vector<double> late;
  for (std::size_t i = 0; i < deadlines.size() && i < line.bytes.size(); ++i)
    late.push_back(ms_of(line.arrival_of(i) - deadlines[i]));
  f.bare_write_after_sleep_ms = summarize(late);
}

// The example configuration with no string sections: the run reads [MAIN],
// checks the door file, opens the line, clears the caller's screen (the
// first byte) and closes at once.
std::string startup_configuration() {
  std::string config = example_configuration();
  const std::string count = "STRINGANZ=5";
  if (const std::size_t at = config.find(count); at != std::string::npos)
    config.replace(at, count.size(), "STRINGANZ=0");
  return config;
}

// One start-up run of the door, watched for its peak memory: its own caller
// and screen, the start-up configuration, and what prepare changes in the
// folder after its installation. first_ns: when the caller's first byte
// came (0: none).
struct StartupRun {
  DoorRun run;
  std::int64_t first_ns = 0;
};

template <typename Prepare>
StartupRun startup_run(const std::string& config, Prepare prepare) {
  const PtyPair caller(PtyPair::Slave::held_raw);
  const PtyPair screen(PtyPair::Slave::held_raw);
  PtyReader reader;
  const Received& line = reader.add(caller.master(), false);
  reader.add(screen.master(), false);
  reader.start(true);
  DoorFolder folder;
  folder.install(with_com1(config, caller.slave_path()));
  prepare(folder);
  DoorRun run = start_door(folder, screen.slave_fd(), true);
  wait_door(run);
  reader.stop();
  return {run, line.first_ns};
}

void startup_runs(const ProcessOptions& options, ProcessFigures& f) {
  progress("start-up to the first byte on the caller's line");
  const std::string config = startup_configuration();
  std::vector<double> first;
  std::vector<double> rss;
  for (int r = 0; r < options.startup_runs; ++r) {
    const StartupRun s = startup_run(config, [](const DoorFolder&) {});
    if (s.run.exit_code != 0 || s.first_ns == 0) continue;
    first.push_back(ms_of(s.first_ns - s.run.started_ns));
    if (s.run.peak_kib > 0) rss.push_back(s.run.peak_kib);
  }
  f.first_byte_ms = summarize(first);
  f.startup_peak_kib = summarize(rss);
}

// A whole run of the door with no strings, from posix_spawn to wait4, and
// beside each one a run of /bin/true spawned and reaped the same way, the
// least any program costs; in turns (which goes first alternates), so that
// both see the same machine. The door's runs share one caller and one
// screen, drained as they come.
void start_end_runs(const ProcessOptions& options, ProcessFigures& f) {
  progress("start-up and end against /bin/true, in turns");
  const PtyPair caller(PtyPair::Slave::held_raw);
  const PtyPair screen(PtyPair::Slave::held_raw);
  PtyReader reader;
  reader.add(caller.master(), false);
  reader.add(screen.master(), false);
  reader.start();
  DoorFolder folder;
  folder.install(with_com1(startup_configuration(), caller.slave_path()));
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<double> door;
  std::vector<double> bare;
  for (int r = 0; r < options.start_end_runs; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (r % 2 == 0)) {
        DoorRun run = start_door(folder, screen.slave_fd());
        wait_door(run);
        if (run.exit_code != 0) {
          ++f.start_end_failures;
          continue;
        }
        door.push_back(run.wall_ms());
      } else {
        DoorRun run = start_program("/bin/true", {}, folder.path(), null);
        wait_door(run);
        if (run.exit_code == 0) bare.push_back(run.wall_ms());
      }
    }
  }
  ::close(null);
  reader.stop();
  f.start_end_ms = summarize(door);
  f.true_ms = summarize(bare);
}

// Many nodes of a BBS at once, each door with its own caller and screen.
void node_runs(const ProcessOptions& options, ProcessFigures& f) {
  std::fprintf(stderr, "== %d doors at once\n", options.nodes);
  raise_descriptor_limit();
  const auto count = static_cast<std::size_t>(options.nodes);
  std::vector<PtyPair> callers;
  std::vector<PtyPair> screens;
  for (std::size_t i = 0; i < count; ++i) {
    callers.emplace_back(PtyPair::Slave::held_raw);
    screens.emplace_back(PtyPair::Slave::held_raw);
  }
  std::vector<std::unique_ptr<DoorFolder>> folders;
  PtyReader reader;
  std::vector<const Received*> lines;
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back(&reader.add(callers[i].master(), false));
    reader.add(screens[i].master(), false);
    folders.push_back(std::make_unique<DoorFolder>());
    folders.back()->install(one_section_configuration(callers[i].slave_path(), options.node_steps,
                                                      options.node_delay_colors,
                                                      options.node_delay_strings));
  }
  const auto pauses = static_cast<double>(total_pause_ms(section_plan(folders[0]->config_path())));
  reader.start();
  std::vector<DoorRun> runs;
  runs.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    runs.push_back(start_door(*folders[i], screens[i].slave_fd()));
  for (std::size_t left = count; left > 0; --left) {
    DoorRun* which = nullptr;
    if (wait_any_door(which, runs.data(), runs.size()) < 0) break;
  }
  reader.stop();

  std::vector<double> wall;
  std::vector<double> cpu;
  for (std::size_t i = 0; i < count; ++i) {
    if (runs[i].exit_code != 0 || lines[i]->total == 0) {
      ++f.node_failures;
      continue;
    }
    wall.push_back((runs[i].wall_ms() - pauses) / pauses);
    cpu.push_back(runs[i].cpu_ms() / pauses);
  }
  f.nodes = options.nodes;
  f.node_pauses_ms = pauses;
  f.node_wall_over_pauses = summarize(wall);
  f.node_cpu_share = summarize(cpu);
}

// A start-up run of the door on a folder that prepare has changed after its
// installation.
template <typename Prepare>
LongLineRun door_with(Prepare prepare) {
  const StartupRun s = startup_run(startup_configuration(), prepare);
  return {s.run.peak_kib, s.run.wall_ms(), s.run.exit_code == 0 && s.first_ns != 0};
}

void long_line_runs(const ProcessOptions& options, ProcessFigures& f) {
  const std::size_t n = options.long_line_bytes;
  std::fprintf(stderr, "== peak memory with a line of %zu MiB\n", n >> 20);
  f.long_line_bytes = n;
  // Every lookup of the door passes over the line to the configuration's
  // first header.
  f.config_prefix = door_with([n](const DoorFolder& folder) {
    const std::string text = testing::read_file(folder.config_path());
    write_file_with_long_run(folder.config_path(), ";", 'x', n, "\r\n" + text);
  });
  // Both reads of the door file pass over it to lines 4 and 10.
  f.door_file_line = door_with([n](const DoorFolder& folder) {
    // n bytes in place of the first line, "line 1".
    const std::string rest = testing::door_file("COM1", "1").substr(std::strlen("line 1"));
    write_file_with_long_run(folder.path() + "/DORINFO1.DEF", "", 'y', n, rest);
  });

  // The update carries the line over, in pieces, into the new profile.
  const testing::TempDir folder;
  const std::string path = folder.file("BIG.INI");
  write_file_with_long_run(path, "BIG=", 'z', n, "");
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  DoorRun run = start_program(built_profile_tool_path(), {"set", "BIG.INI", "MAIN", "KEY", "1"},
                              folder.path().string(), null, true);
  wait_door(run);
  ::close(null);
  const std::string_view added = "\r\n[MAIN]\r\nKEY=1\r\n";
  struct stat st {};
  bool right = run.exit_code == 0 && ::stat(path.c_str(), &st) == 0 &&
               static_cast<std::size_t>(st.st_size) == 4 + n + added.size();
  if (right) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(4 + n - 1));
    std::string tail(added.size() + 1, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    right = in && tail == "z" + std::string(added);
  }
  f.profile_set = {run.peak_kib, run.wall_ms(), right};
}

// The system calls a strace log holds, and how many of them are write(2):
// one line a call ("name(arguments) = result"); with -qq no other lines.
struct CallCount {
  long calls = 0;
  long writes = 0;
};
CallCount count_calls(const std::string& log) {
  CallCount n;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find('(');
    if (open == 0 || open == std::string::npos) continue;
    const std::string_view name(line.data(), open);
    if (!std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }))
      continue;
    ++n.calls;
    if (name == "write") ++n.writes;
  }
  return n;
}

// One traced run of a one-section door with `steps` colour steps.
std::optional<CallCount> traced_run(const std::string& strace, int steps) {
  const PtyPair caller(PtyPair::Slave::held_raw);
  const PtyPair screen(PtyPair::Slave::held_raw);
  PtyReader reader;
  reader.add(caller.master(), false);
  reader.add(screen.master(), false);
  reader.start();
  DoorFolder folder;
  folder.install(one_section_configuration(caller.slave_path(), steps, 1, 0));
  const std::string log = folder.path() + "/strace.log";
  DoorRun run =
      start_program(strace, {"-qq", "-o", log, folder.program()}, folder.path(), screen.slave_fd());
  wait_door(run);
  reader.stop();
  if (run.exit_code != 0) return std::nullopt;
  return count_calls(log);
}

void traced_runs(const ProcessOptions& options, ProcessFigures& f) {
  std::fprintf(stderr, "== system calls under strace: %d steps against none\n",
               options.trace_steps);
  f.trace_steps = options.trace_steps;
  const std::string strace = "/usr/bin/strace";
  if (::access(strace.c_str(), X_OK) != 0) {
    f.trace_error = "strace not found (scripts/install-deps installs it)";
    return;
  }
  const std::optional<CallCount> none = traced_run(strace, 0);
  const std::optional<CallCount> some = traced_run(strace, options.trace_steps);
  if (!none || !some) {
    f.trace_error = "a traced run failed";
    return;
  }
  f.calls_without_steps = none->calls;
  f.calls_per_step = static_cast<double>(some->calls - none->calls) / options.trace_steps;
  f.writes_per_step = static_cast<double>(some->writes - none->writes) / options.trace_steps;
}

// vorlix-preview --gif, as a user runs it, on one section of `steps` steps:
// the door's own presenter (every fetch through its reading of the file)
// and the animation.
void preview_runs(const ProcessOptions& options, ProcessFigures& f) {
  progress("vorlix-preview on one section of many steps");
  f.preview_short_steps = options.preview_short_steps;
  f.preview_long_steps = options.preview_long_steps;
  const auto time_of = [&](int steps) {
    DoorFolder folder;
    folder.install(one_section_configuration("/dev/null", steps, 50, 100));
    std::vector<double> wall;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int r = 0; r < options.preview_runs; ++r) {
      DoorRun run = start_program(
          built_preview_tool_path(),
          {folder.config_path(), "--dir", folder.path(), "--gif", folder.path() + "/show.gif"},
          folder.path(), null);
      wait_door(run);
      if (run.exit_code != 0) {
        ++f.preview_failures;
        continue;
      }
      wall.push_back(run.wall_ms());
    }
    ::close(null);
    return summarize(wall);
  };
  f.preview_short_ms = time_of(options.preview_short_steps);
  f.preview_long_ms = time_of(options.preview_long_steps);
}

}  // namespace

const std::vector<std::string>& process_parts() {
  static const std::vector<std::string> names = {"startup",    "start-end", "pauses",
                                                 "caller",     "example",   "nodes",
                                                 "long-lines", "strace",    "preview"};
  return names;
}

ProcessFigures measure_processes(const ProcessOptions& options) {
  ProcessFigures f;
  const auto wanted = [&options](const char* name) {
    return options.parts.empty() ||
           std::find(options.parts.begin(), options.parts.end(), name) != options.parts.end();
  };
  if (wanted("startup")) startup_runs(options, f);
  if (wanted("start-end")) start_end_runs(options, f);
  if (wanted("pauses")) {
    in_process_pauses(options, f);
    f.busy_wait_cpu_share = busy_wait_share();
  }
  if (wanted("caller")) caller_reference(options, f);
  if (wanted("example")) example_runs(options, f);
  if (wanted("nodes")) node_runs(options, f);
  if (wanted("long-lines")) long_line_runs(options, f);
  if (wanted("strace")) traced_runs(options, f);
  if (wanted("preview")) preview_runs(options, f);
  return f;
}

}  // namespace vorlix::bench
