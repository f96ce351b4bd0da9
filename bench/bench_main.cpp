// make bench: the library benchmarks (Google Benchmark, medians of
// repetitions), then the real door as whole processes, then one table of
// every figure beside the reference measured in the same run and its
// target.
//
//   vorlix-bench [--quick] [--processes=PART,...|none] [--benchmark_* flags]
//
// --processes runs only the named parts of the whole-door measurements
// (start-end, startup, pauses, caller, example, nodes, long-lines, strace,
// preview), or none of them; with --benchmark_filter, a figure and its
// floor can be measured alone (the table's other rows then say "not
// measured").
// --quick runs fewer repetitions and fewer whole runs (a rough look, not the
// figures to quote). The benchmark flags go to Google Benchmark as they
// are; --benchmark_repetitions defaults to 7, reported as medians with the
// spread of their quartiles, and the repetitions of all benchmarks run
// interleaved in a random order, so that a figure and its floor see the same
// machine (--benchmark_enable_random_interleaving=false runs them one
// benchmark after another).
#include <benchmark/benchmark.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_bench.h"
#include "report_table.h"

namespace vorlix::bench {
namespace {

struct MicroResult {
  double seconds = 0;           // real time of one iteration: the median
  double bytes_per_second = 0;  // when the benchmark counts bytes: the median
  double allocs_per_step = 0;   // the colour step's own count
  Summary seconds_runs;         // over the repetitions
  Summary rate_runs;
};

double seconds_per_unit(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return 1e-9;
    case benchmark::kMicrosecond:
      return 1e-6;
    case benchmark::kMillisecond:
      return 1e-3;
    case benchmark::kSecond:
      return 1;
  }
  return 1;
}

// Shows the usual console output of the aggregates (or of the only run,
// without repetitions) and keeps every repetition of each benchmark, so
// that a figure has its median and its spread.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    std::vector<Run> shown;
    for (const Run& r : reports) {
      if (r.run_type == Run::RT_Aggregate || r.repetitions <= 1 || r.error_occurred)
        shown.push_back(r);
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      Samples& s = samples_[r.run_name.function_name];
      s.seconds.push_back(r.GetAdjustedRealTime() * seconds_per_unit(r.time_unit));
      if (const auto it = r.counters.find("bytes_per_second"); it != r.counters.end())
        s.rates.push_back(it->second.value);
      if (const auto it = r.counters.find("allocs_per_step"); it != r.counters.end())
        s.allocs = it->second.value;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  [[nodiscard]] std::map<std::string, MicroResult> results() const {
    std::map<std::string, MicroResult> out;
    for (const auto& [name, s] : samples_) {
      MicroResult m;
      m.seconds_runs = summarize(s.seconds);
      m.rate_runs = summarize(s.rates);
      m.seconds = m.seconds_runs.median;
      m.bytes_per_second = m.rate_runs.median;
      m.allocs_per_step = s.allocs;
      out[name] = m;
    }
    return out;
  }

 private:
  struct Samples {
    std::vector<double> seconds;
    std::vector<double> rates;
    double allocs = 0;
  };
  std::map<std::string, Samples> samples_;
};

// A ratio with its spread: "0.52 × (0.49 to 0.55)".
std::string ratio_text(const Ratio& r) {
  return format("%.2f × (%.2f to %.2f)", r.median, r.low, r.high);
}

std::string first_line_of(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) {
      const auto colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "?";
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

void print_machine(const std::string& load_before) {
  utsname u{};
  uname(&u);
  std::printf("\nMachine: %s, %u processors; Linux %s; compiler %s\n",
              first_line_of("/proc/cpuinfo", "model name").c_str(),
              std::thread::hardware_concurrency(), u.release, __VERSION__);
  std::printf("Load average (1, 5, 15 min): %s before, %s after\n\n", load_before.c_str(),
              load_average().c_str());
}

std::string pct(double fraction) {
  return format("%.3g %%", fraction * 100);
}

std::string ms(double v) {
  return format("%.3f ms", v);
}

std::vector<TableRow> build_rows(const std::map<std::string, MicroResult>& micro,
                                 const ProcessFigures& p) {
  std::vector<TableRow> rows;
  auto find = [&](const char* name) -> const MicroResult* {
    const auto it = micro.find(name);
    return it == micro.end() ? nullptr : &it->second;
  };

  {
    TableRow r{"Processor time of a whole run / its pauses",
               "busy-wait pause: " + pct(p.busy_wait_cpu_share),
               format("%s median, %s worst (%zu runs of %.0f ms of pauses)",
                      pct(p.cpu_share.median).c_str(), pct(p.cpu_share.max).c_str(),
                      p.cpu_share.count, p.pauses_ms),
               "≤ 1 %",
               std::nullopt,
               ""};
    if (p.cpu_share.count > 0) r.met = p.cpu_share.median <= 0.01;
    if (p.failed_runs > 0) r.note = format("%d runs failed and are left out", p.failed_runs);
    rows.push_back(r);
  }

  const std::string raw =
      format("clock_nanosleep: %s median, %s p99", ms(p.raw_sleep_overshoot_ms.median).c_str(),
             ms(p.raw_sleep_overshoot_ms.p99).c_str());
  auto overshoot_text = [](const Summary& s) {
    return format("%.3f ms median, %.3f ms p99, min %+.3f ms (%zu pauses)", s.median, s.p99, s.min,
                  s.count);
  };
  {
    const Summary& s = p.clock_overshoot_ms;
    TableRow r{"Pause overshoot, the door's clock in process",
               raw,
               overshoot_text(s),
               "≤ 0.2 ms median, ≤ 2 ms p99, never short",
               std::nullopt,
               format("timer slack of a running door %ld ns, of a process that keeps the "
                      "default %ld ns; the reference sleeps with the default",
                      p.timer_slack_ns, p.default_slack_ns)};
    if (s.count > 0) r.met = s.median <= 0.2 && s.p99 <= 2.0 && s.min >= 0;
    rows.push_back(r);
  }
  {
    const Summary& s = p.caller_overshoot_ms;
    const Summary& bare = p.bare_write_after_sleep_ms;
    TableRow r{"Pause overshoot, seen by the pty caller",
               format("bare sleep + write, same caller: %.3f ms median, %.3f ms p99", bare.median,
                      bare.p99),
               overshoot_text(s),
               "≤ 0.2 ms median, ≤ 2 ms p99",
               std::nullopt,
               format("from the last byte of a step to the first byte of the next, less "
                      "DELAY_COLORS; the door adds %+.3f ms (median) to what a bare sleep and "
                      "write give the same caller: the rest is the pause's own overshoot and the "
                      "pseudo-terminal's delivery after an idle wait. The jitter of delivery can "
                      "make a gap look short, so \"never short\" is judged in process",
                      s.median - bare.median)};
    if (s.count > 0) r.met = s.median <= 0.2 && s.p99 <= 2.0;
    rows.push_back(r);
  }

  {
    const MicroResult* step = find("BM_ColourStep");
    const MicroResult* floor = find("BM_StepFloor");
    const MicroResult* fetch = find("BM_ConfigFetch");
    const MicroResult* file_fetch = find("BM_FileFetch");
    TableRow r{"Cost of one colour step apart from its pause",
               floor ? format("poll + one write to each side: %.1f µs", floor->seconds * 1e6) : "-",
               step && floor
                   ? format("%.1f µs = %s the floor", step->seconds * 1e6,
                            ratio_text(ratio_of(step->seconds_runs, floor->seconds_runs)).c_str())
                   : "not measured",
               "≤ 1.3 × its floor",
               std::nullopt,
               ""};
    if (step && floor) r.met = step->seconds <= 1.3 * floor->seconds;
    if (fetch)
      r.note = format(
          "one configuration fetch of the door outside a step (a check of the file, then its "
          "reading's index): %.2f µs; one that reads the file (get_profile_string, as every "
          "fetch did before): %.1f µs; allocations in the colour steps: %.0f a step",
          fetch->seconds * 1e6, file_fetch ? file_fetch->seconds * 1e6 : 0.0,
          step ? step->allocs_per_step : -1.0);
    rows.push_back(r);
  }

  {
    TableRow r{
        format("System calls of a colour step (strace, %d steps against none)", p.trace_steps),
        p.calls_without_steps >= 0
            ? format("the same run without steps: %ld calls", p.calls_without_steps)
            : "-",
        p.calls_per_step >= 0
            ? format("%.2f calls a step, %.2f writes a step", p.calls_per_step, p.writes_per_step)
            : "not measured",
        "≤ 6 calls, 2 writes",
        std::nullopt,
        p.trace_error};
    if (p.calls_per_step >= 0) r.met = p.calls_per_step <= 6 && p.writes_per_step <= 2;
    rows.push_back(r);
  }

  {
    TableRow r{"Start-up to the first byte on the remote line",
               "-",
               format("%s median, %s p90 (%zu runs)", ms(p.first_byte_ms.median).c_str(),
                      ms(p.first_byte_ms.p90).c_str(), p.first_byte_ms.count),
               "≤ 3 ms",
               std::nullopt,
               ""};
    if (p.first_byte_ms.count > 0) r.met = p.first_byte_ms.median <= 3.0;
    rows.push_back(r);
  }

  {
    TableRow r{
        "Start-up and end, a run with no strings (spawn to reap)",
        format("/bin/true: %s median", ms(p.true_ms.median).c_str()),
        p.start_end_ms.count > 0 && p.true_ms.count > 0
            ? format("%s median = %s /bin/true (%zu runs each, in turns)",
                     ms(p.start_end_ms.median).c_str(),
                     ratio_text(ratio_of(p.start_end_ms, p.true_ms)).c_str(), p.start_end_ms.count)
            : "not measured",
        "≤ 1.3 × /bin/true",
        std::nullopt,
        p.start_end_failures > 0 ? format("%d runs failed", p.start_end_failures) : ""};
    if (p.start_end_ms.count > 0 && p.true_ms.count > 0)
      r.met = p.start_end_ms.median <= 1.3 * p.true_ms.median;
    rows.push_back(r);
  }

  {
    const double peak = std::max(p.peak_kib.max, p.startup_peak_kib.max);
    TableRow r{"Peak memory of a run (resident high-water mark)",
               "-",
               format("%.0f KiB median, %.0f KiB largest", p.peak_kib.median, peak),
               "≤ 4 MB",
               std::nullopt,
               ""};
    if (p.peak_kib.count > 0) r.met = peak * 1024 <= 4e6;
    rows.push_back(r);
  }

  {
    TableRow r{format("%d doors at once, %.0f ms of pauses each", p.nodes, p.node_pauses_ms),
               "-",
               format("wall over pauses: %s median, %s worst; processor: %s worst",
                      pct(p.node_wall_over_pauses.median).c_str(),
                      pct(p.node_wall_over_pauses.max).c_str(), pct(p.node_cpu_share.max).c_str()),
               "every run ≤ 2 % over, ≤ 1 % processor",
               std::nullopt,
               ""};
    if (p.node_wall_over_pauses.count > 0)
      r.met = p.node_failures == 0 && p.node_wall_over_pauses.max <= 0.02 &&
              p.node_cpu_share.max <= 0.01;
    if (p.node_failures > 0) r.note = format("%d doors failed", p.node_failures);
    rows.push_back(r);
  }

  {
    const auto mib = static_cast<double>(p.long_line_bytes) / (1 << 20);
    const auto row = [&](std::string what, const LongLineRun& run) {
      TableRow r;
      r.what = std::move(what);
      r.reference = "-";
      r.measured = format("%.0f KiB (%.0f ms)", run.peak_kib, run.wall_ms);
      r.target = "≤ 4 MB";
      if (run.peak_kib > 0) r.met = run.right && run.peak_kib * 1024 <= 4e6;
      if (!run.right) r.note = "the run did not do what it does with short lines";
      rows.push_back(r);
    };
    row(format("Peak memory of a run, a %.0f MiB one-line configuration prefix", mib),
        p.config_prefix);
    row(format("Peak memory of a run, a %.0f MiB line in the door file", mib), p.door_file_line);
    row(format("Peak memory of vorlix-profile set, a %.0f MiB one-line profile", mib),
        p.profile_set);
  }

  const MicroResult* vterm = find("BM_LibvtermCorpus");
  const MicroResult* lookup = find("BM_TableLookupCorpus");
  const std::string art_ref = format("libvterm %.0f MB/s; one lookup a byte %.0f MB/s",
                                     vterm ? vterm->bytes_per_second / 1e6 : 0.0,
                                     lookup ? lookup->bytes_per_second / 1e6 : 0.0);
  {
    const MicroResult* render = find("BM_RenderCorpus");
    TableRow r{
        "render_ansi_to_buffer on the art corpus",
        art_ref,
        render && vterm && lookup
            ? format("%.0f MB/s = %s the lookup, %s libvterm", render->bytes_per_second / 1e6,
                     ratio_text(ratio_of(render->rate_runs, lookup->rate_runs)).c_str(),
                     ratio_text(ratio_of(render->rate_runs, vterm->rate_runs)).c_str())
            : "not measured",
        "≥ 0.45 × one lookup a byte, ≥ 20 × libvterm",
        std::nullopt,
        ""};
    if (render && vterm && lookup)
      r.met = render->bytes_per_second >= 0.45 * lookup->bytes_per_second &&
              render->bytes_per_second >= 20 * vterm->bytes_per_second;
    rows.push_back(r);
  }
  if (const MicroResult* play = find("BM_PlayCorpus")) {
    rows.push_back({"play_ansi_file on the corpus (onto a terminal)", art_ref,
                    vterm ? format("%.0f MB/s = %.1f × libvterm", play->bytes_per_second / 1e6,
                                   play->bytes_per_second / vterm->bytes_per_second)
                          : format("%.0f MB/s", play->bytes_per_second / 1e6),
                    "-", std::nullopt, ""});
  }

  {
    const MicroResult* short_run = find("BM_PreviewPictures2000");
    const MicroResult* long_run = find("BM_PreviewPictures8000");
    const MicroResult* short_afresh = find("BM_PreviewAfresh2000");
    const MicroResult* long_afresh = find("BM_PreviewAfresh8000");
    auto growth = [](const MicroResult* a, const MicroResult* b) {
      return format("2,000 steps %.0f ms, 8,000 steps %.0f ms: %.1f ×", a->seconds * 1e3,
                    b->seconds * 1e3, b->seconds / a->seconds);
    };
    TableRow r{"vorlix-preview's animation, 8,000 colour steps against 2,000",
               short_afresh && long_afresh
                   ? "each screen rendered afresh: " + growth(short_afresh, long_afresh)
                   : "-",
               short_run && long_run ? growth(short_run, long_run) : "not measured",
               "≤ 5 ×",
               std::nullopt,
               "the pictures alone, from a transcript of the door's bytes (the whole program, "
               "the door's run included, in the next row)"};
    if (short_run && long_run) r.met = long_run->seconds <= 5 * short_run->seconds;
    rows.push_back(r);
  }

  {
    const MicroResult* short_run = find("BM_PreviewPictures2000");
    const MicroResult* long_run = find("BM_PreviewPictures8000");
    const Summary& a = p.preview_short_ms;
    const Summary& b = p.preview_long_ms;
    TableRow r{format("vorlix-preview --gif, one section of %d steps against %d",
                      p.preview_long_steps, p.preview_short_steps),
               short_run && long_run ? format("the pictures alone (above): %.1f ×",
                                              long_run->seconds / short_run->seconds)
                                     : "-",
               a.count > 0 && b.count > 0
                   ? format("%d steps %.0f ms, %d steps %.0f ms: %.1f × (medians of %zu runs)",
                            p.preview_short_steps, a.median, p.preview_long_steps, b.median,
                            b.median / a.median, b.count)
                   : "not measured",
               "≤ 4.2 ×",
               std::nullopt,
               p.preview_failures > 0 ? format("%d runs failed", p.preview_failures) : ""};
    if (a.count > 0 && b.count > 0) r.met = b.median <= 4.2 * a.median;
    rows.push_back(r);
  }

  {
    // The slowest of the values that cost the walk most (file_check_bench.cpp).
    std::optional<double> slowest;
    for (const char* name : {"BM_FileCheckLinkLoop", "BM_FileCheckLinkLevels",
                             "BM_FileCheckLongNames", "BM_FileCheckWholeTree"}) {
      const MicroResult* m = find(name);
      if (m == nullptr) {
        slowest.reset();
        break;
      }
      slowest = std::max(slowest.value_or(0), m->seconds);
    }
    TableRow r{
        "FILETOCHECK, the slowest of four values of at most 179 characters on a tree of "
        "100,000 entries",
        "-",
        slowest ? ms(*slowest * 1e3) : "not measured",
        "≤ 1 s",
        std::nullopt,
        ""};
    if (slowest) r.met = *slowest <= 1.0;
    rows.push_back(r);
  }

  {
    const MicroResult* scan = find("BM_ProfileScan64MB");
    const MicroResult* floor = find("BM_ProfileScanFloor");
    TableRow r{"vorlix_get_profile_string, 64 MB profile, key in the last section",
               floor ? format("read in 64 KiB blocks + memchr of the key's first byte: %.1f GB/s",
                              floor->bytes_per_second / 1e9)
                     : "-",
               scan && floor
                   ? format("%.1f GB/s = %s the floor", scan->bytes_per_second / 1e9,
                            ratio_text(ratio_of(scan->rate_runs, floor->rate_runs)).c_str())
                   : "not measured",
               "≥ 0.6 × its floor",
               std::nullopt,
               ""};
    if (scan && floor) r.met = scan->bytes_per_second >= 0.6 * floor->bytes_per_second;
    rows.push_back(r);
  }

  {
    const MicroResult* profile = find("BM_GetProfileString1MB");
    TableRow r{"get_profile_string, 1 MB profile, key in the last section",
               "-",
               profile ? format("%.0f MB/s", profile->bytes_per_second / 1e6) : "not measured",
               "≥ 500 MB/s",
               std::nullopt,
               ""};
    if (profile) r.met = profile->bytes_per_second >= 500e6;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace
}  // namespace vorlix::bench

int main(int argc, char** argv) {
  using namespace vorlix::bench;
  const std::string load_before = load_average();

  bool quick = false;
  std::vector<std::string> parts;
  bool repetitions_given = false;
  bool interleaving_given = false;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      quick = true;
      continue;
    }
    if (a.rfind("--processes=", 0) == 0) {
      std::string list = a.substr(std::string("--processes=").size());
      if (list == "none") {
        parts.emplace_back("none");
        continue;
      }
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string part = list.substr(at, comma - at);
        const auto& known = process_parts();
        if (std::find(known.begin(), known.end(), part) == known.end()) {
          std::fprintf(stderr, "vorlix-bench: no part of the whole-door runs is named \"%s\"\n",
                       part.c_str());
          return 2;
        }
        parts.push_back(part);
        at = comma + 1;
      }
      continue;
    }
    if (a.rfind("--benchmark_repetitions", 0) == 0) repetitions_given = true;
    if (a.rfind("--benchmark_enable_random_interleaving", 0) == 0) interleaving_given = true;
    args.push_back(argv[i]);
  }
  // The repetitions of all benchmarks run in a shuffled order, so that a
  // spell of noise on the machine falls on a figure and its reference
  // alike instead of on whichever ran during it.
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  if (!interleaving_given) args.push_back(interleaving.data());
  std::string repetitions = quick ? "--benchmark_repetitions=3" : "--benchmark_repetitions=7";
  if (!repetitions_given) args.push_back(repetitions.data());
  int bench_argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  ProcessOptions options;
  if (quick) {
    options.example_runs = 2;
    options.startup_runs = 10;
    options.start_end_runs = 20;
    options.pause_samples = 100;
    options.preview_runs = 1;
  }
  options.parts = parts;
  const ProcessFigures figures = measure_processes(options);

  print_machine(load_before);
  print_table(build_rows(reporter.results(), figures));
  return 0;
}
