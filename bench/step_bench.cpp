// The cost of the door's colour step apart from its pause, and what it is
// made of.
//
// BM_ColourStep runs the presenter in process on the example configuration
// with everything real except the clock: the configuration fetches read the
// file, the remote line is open on a pseudo-terminal caller (write + drain
// for every flush), and the console model draws on a pseudo-terminal
// operator's screen. The clock only notes when each pause begins, so the
// time between two pauses of one string section is exactly one colour step:
// carrier test, FGCOLOR and BGCOLOR fetched and applied, cursor, string and
// hidden cursor written and flushed, and the console brought up to date.
//
// BM_SixFlushedWrites is the reference: the same six pieces written and
// drained on the same kind of line with the bare system calls, and nothing
// else. BM_ConfigFetch is one
// of the two fetches a step makes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_count.h"
#include "bench_util.h"
#include "console/ansi_terminal.h"
#include "console/clock.h"
#include "console/console.h"
#include "door_process.h"
#include "presenter/door.h"
#include "profile/profile.h"
#include "pty.h"

namespace vorlix::bench {
namespace {

// A caller's line and an operator's screen, both pseudo-terminals, whose
// other sides a reader thread drains while a benchmark writes.
struct DrainedPtys {
  PtyPair caller;
  PtyPair screen;
  PtyReader reader;
  DrainedPtys() {
    reader.add(caller.master(), false);
    reader.add(screen.master(), false);
    reader.start();
  }
};

// The six pieces of the example's first colour step, as the caller's line
// receives them: foreground, background, cursor, background, string,
// hidden cursor.
constexpr std::array<std::string_view, 6> kStepPieces = {
    "\x1b[1;36m",
    "\x1b[40m",
    "\x1b[7;18H",
    "\x1b[40m",
    "-=*  W E L C O M E   T O   V O R L I X  *=-",
    "\x1b[30m  \x1b[D"};

// Notes when every pause begins, and how many allocations had been made by
// then; waits for nothing.
class StampClock final : public console::Clock {
 public:
  struct Stamp {
    std::int64_t ns;
    std::uint64_t allocations;
  };
  StampClock() { stamps.reserve(256); }
  void pause_ms(std::uint16_t /*ms*/) override {
    stamps.push_back({now_ns(), allocations_so_far()});
  }
  std::vector<Stamp> stamps;
};

void BM_ColourStep(benchmark::State& state) {
  DrainedPtys lines;
  const PtyPair& caller = lines.caller;
  const PtyPair& screen = lines.screen;

  DoorFolder folder;
  folder.install(with_com1(example_configuration(), caller.slave_path()));
  const std::vector<SectionPlan> plan = section_plan(folder.config_path());
  const std::string program = folder.program();
  const std::array<const char*, 2> argv{program.c_str(), nullptr};

  StampClock clock;
  console::AnsiTerminal terminal(screen.slave(), 80, 25);
  console::Console console(console::Size{80, 25}, terminal, clock);
  presenter::Platform platform(console);

  std::int64_t steps = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    clock.stamps.clear();
    if (presenter::run_door(1, argv.data(), platform) != 0) {
      state.SkipWithError("the door run failed");
      break;
    }
    // Pauses come as: section 1's steps, its DELAY_STRINGS, section 2's ...
    std::int64_t total_ns = 0;
    int count = 0;
    std::size_t at = 0;
    for (const SectionPlan& section : plan) {
      const int c = section.colours;
      for (int m = 1; m < c; ++m) {
        const StampClock::Stamp& before = clock.stamps[at + static_cast<std::size_t>(m) - 1];
        const StampClock::Stamp& after = clock.stamps[at + static_cast<std::size_t>(m)];
        total_ns += after.ns - before.ns;
        allocations += after.allocations - before.allocations;
        ++count;
      }
      at += static_cast<std::size_t>(c) + 1;
    }
    state.SetIterationTime(static_cast<double>(total_ns) / 1e9 / count);
    steps += count;
  }
  state.counters["steps"] = static_cast<double>(steps);
  // Allocations made by the door inside its colour steps, per step.
  state.counters["allocs_per_step"] =
      steps > 0 ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}
BENCHMARK(BM_ColourStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SixFlushedWrites(benchmark::State& state) {
  DrainedPtys lines;
  const PtyPair& caller = lines.caller;
  // The reference is the plain system calls, whatever the door's own line
  // does: write(2), then tcdrain(3), six times.
  const int fd = caller.slave();
  for (auto _ : state) {
    for (const std::string_view piece : kStepPieces) {
      benchmark::DoNotOptimize(::write(fd, piece.data(), piece.size()));
      benchmark::DoNotOptimize(tcdrain(fd));
    }
  }
}
BENCHMARK(BM_SixFlushedWrites)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor under the colour step: the system calls it makes, with nothing
// around them. A carrier test (poll), two fetches (stat, open, fstat, read,
// close: a configuration is opened only when it is a regular file), the
// six pieces written to the caller's line and what the console writes to
// the operator's screen at the pause.
void BM_StepSystemCalls(benchmark::State& state) {
  DrainedPtys lines;
  const PtyPair& caller = lines.caller;
  const PtyPair& screen = lines.screen;
  DoorFolder folder;
  folder.install(example_configuration());
  const std::string path = folder.config_path();
  // A step on the operator's screen: position, colours, the string, the
  // cursor put back.
  const std::string console_bytes =
      "\x1b[7;18H\x1b[0;96;40m-=*  W E L C O M E   T O   V O R L I X  *=-\x1b[7;61H";
  std::array<char, 16 * 1024> block{};
  for (auto _ : state) {
    pollfd p{caller.slave(), POLLOUT, 0};
    benchmark::DoNotOptimize(::poll(&p, 1, 0));
    // In the step's order: each colour is fetched before it is written.
    for (std::size_t i = 0; i < kStepPieces.size(); ++i) {
      if (i < 2) {
        struct stat st {};
        benchmark::DoNotOptimize(::stat(path.c_str(), &st));
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        benchmark::DoNotOptimize(::fstat(fd, &st));
        benchmark::DoNotOptimize(::read(fd, block.data(), block.size()));
        ::close(fd);
      }
      benchmark::DoNotOptimize(::write(caller.slave(), kStepPieces[i].data(), kStepPieces[i].size()));
    }
    benchmark::DoNotOptimize(::write(screen.slave(), console_bytes.data(), console_bytes.size()));
  }
}
BENCHMARK(BM_StepSystemCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ConfigFetch(benchmark::State& state) {
  DoorFolder folder;
  folder.install(example_configuration());
  const std::string path = folder.config_path();
  std::array<char, 80> colour{};
  for (auto _ : state) {
    colour[0] = '\0';
    benchmark::DoNotOptimize(profile::get_profile_string(path.c_str(), "STRING_3", "BGCOLOR_3",
                                                         colour.data(),
                                                         static_cast<std::int16_t>(colour.size())));
  }
}
BENCHMARK(BM_ConfigFetch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix::bench
