// The cost of the door's colour step apart from its pause, and what it is
// made of.
//
// BM_ColourStep runs the presenter in process on the example configuration
// with everything real except the clock: the configuration fetches go
// through the door's reading of the file (a stat each), the remote line is
// open on a pseudo-terminal caller, and the console model draws on a
// pseudo-terminal operator's screen. The clock only notes when each pause
// begins, so the time between two pauses of one string section is exactly
// one colour step: carrier test, FGCOLOR and BGCOLOR fetched and applied,
// cursor, string and hidden cursor collected, then the step written to the
// caller in one write and the console brought up to date in another.
//
// BM_StepFloor is the reference: the system calls a step cannot do without
// (a poll for the carrier, one write to each side), bare, on the same kind
// of lines. BM_ConfigFetch is one fetch of the door outside a step (a check
// of the file, then its reading's index); BM_FileFetch one that reads the
// file, as every fetch once did.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "base/clock.h"
#include "bench_util.h"
#include "console/ansi_terminal.h"
#include "console/console.h"
#include "door_process.h"
#include "presenter/door.h"
#include "profile/profile.h"
#include "profile/profile_cache.h"
#include "support/pty_pair.h"
#include "support/pty_reader.h"

namespace vorlix::bench {
namespace {

using testing::PtyPair;
using testing::PtyReader;

// A caller's line and an operator's screen, both pseudo-terminals, whose
// other sides a reader thread drains while a benchmark writes.
struct DrainedPtys {
  PtyPair caller{PtyPair::Slave::held_raw};
  PtyPair screen{PtyPair::Slave::held_raw};
  PtyReader reader;
  DrainedPtys() {
    reader.add(caller.master(), false);
    reader.add(screen.master(), false);
    reader.start();
  }
};

// The example's first colour step, as the caller's line receives it in its
// one write: foreground, background, cursor, background, string, hidden
// cursor.
constexpr std::string_view kStepBytes =
    "\x1b[1;36m\x1b[40m\x1b[7;18H\x1b[40m-=*  W E L C O M E   T O   V O R L I X  *=-\x1b[30m  "
    "\x1b[D";
// The same step on the operator's screen: position, colours, the string,
// the cursor put back.
constexpr std::string_view kConsoleBytes =
    "\x1b[7;18H\x1b[0;96;40m-=*  W E L C O M E   T O   V O R L I X  *=-\x1b[7;61H";

// A configuration written just now may be read afresh at every fetch for a
// moment (its reading would be racily clean): the figures are those of a
// file at rest, as a door's configuration is.
void let_settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Notes when every pause begins, and how many allocations had been made by
// then; waits for nothing.
class StampClock final : public base::Clock {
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
  let_settle();
  const std::vector<SectionPlan> plan = section_plan(folder.config_path());
  const std::string program = folder.program();
  const std::array<const char*, 2> argv{program.c_str(), nullptr};

  StampClock clock;
  console::AnsiTerminal terminal(screen.slave_fd(), 80, 25);
  console::Console console(console::Size{80, 25}, terminal, clock);
  presenter::Platform platform(console);
  // One reading of the configuration for every run, as a door run has one
  // for all of its steps.
  const profile::CachedProfile configuration(folder.config_path());
  platform.configuration = &configuration;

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

// The floor under the colour step: the system calls it cannot do without,
// bare, in its order. A carrier test (poll), the step to the caller's line
// in one write and to the operator's screen in another. (The pause is the
// step's own ppoll, outside the figure.)
void BM_StepFloor(benchmark::State& state) {
  DrainedPtys lines;
  const PtyPair& caller = lines.caller;
  const PtyPair& screen = lines.screen;
  for (auto _ : state) {
    pollfd p{caller.slave_fd(), POLLOUT, 0};
    benchmark::DoNotOptimize(::poll(&p, 1, 0));
    benchmark::DoNotOptimize(::write(caller.slave_fd(), kStepBytes.data(), kStepBytes.size()));
    benchmark::DoNotOptimize(
        ::write(screen.slave_fd(), kConsoleBytes.data(), kConsoleBytes.size()));
  }
}
BENCHMARK(BM_StepFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One fetch of the door outside a step: a check of the file (a read of its
// events, or a stat), then its reading's index.
void BM_ConfigFetch(benchmark::State& state) {
  DoorFolder folder;
  folder.install(example_configuration());
  let_settle();
  const profile::CachedProfile configuration(folder.config_path());
  std::array<char, 80> colour{};
  for (auto _ : state) {
    colour[0] = '\0';
    benchmark::DoNotOptimize(configuration.get_string("STRING_3", "BGCOLOR_3", colour.data(),
                                                      static_cast<std::int16_t>(colour.size())));
  }
  state.counters["readings"] = static_cast<double>(configuration.readings());
}
BENCHMARK(BM_ConfigFetch)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same value looked up by reading the file (get_profile_string), as
// every fetch of the door once did.
void BM_FileFetch(benchmark::State& state) {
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
BENCHMARK(BM_FileFetch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlix::bench
