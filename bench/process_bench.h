// The real door as whole processes: processor time and wall time of runs,
// pause overshoot (seen by the caller and inside the process), start-up to
// the first byte on the caller's line, peak memory, and many nodes at once;
// with the references measured beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_util.h"

namespace vorlix::bench {

struct ProcessOptions {
  int example_runs = 5;     // whole runs of the example presentation
  int startup_runs = 30;    // runs that end right after their first byte
  int start_end_runs = 60;  // whole runs with no strings, each beside one of /bin/true
  int pause_samples = 300;  // in-process pauses, for the door's clock and the reference each
  int caller_reference_samples = 60;  // bare sleeps and writes seen by a pty reader
  int nodes = 200;                    // doors at once
  int node_steps = 20;                // colour steps of each, DELAY_COLORS x steps + DELAY_STRINGS
  int node_delay_colors = 90;
  int node_delay_strings = 200;
  std::size_t long_line_bytes = std::size_t{200} << 20;  // the one huge line of the memory runs
  int trace_steps = 200;                                 // colour steps of the strace run
  int preview_short_steps = 2000;                        // one section each, for vorlix-preview
  int preview_long_steps = 8000;
  int preview_runs = 3;
  // The parts to run, by name (measure_processes); empty: all of them.
  std::vector<std::string> parts;
};

// One run of a program on a file with one huge line.
struct LongLineRun {
  double peak_kib = 0;  // resident high-water mark
  double wall_ms = 0;
  bool right = false;  // it did what it does with a file of short lines
};

struct ProcessFigures {
  // Whole runs of the example presentation, each with its own pty caller
  // and a pty operator's screen.
  double pauses_ms = 0;         // configured pauses of one run
  Summary cpu_share;            // processor time / pauses, one value a run (fraction)
  Summary wall_over_pauses;     // (wall - pauses) / pauses, one value a run (fraction)
  Summary peak_kib;             // resident high-water mark, one value a run
  Summary caller_overshoot_ms;  // caller's view: interval between steps - DELAY_COLORS
  // The caller's reference: a bare sleep to a deadline with the door's timer
  // slack, then a one-byte write, seen by the same kind of reader: arrival
  // less deadline.
  Summary bare_write_after_sleep_ms;
  int failed_runs = 0;         // exit code not 0, or the caller saw too little
  long timer_slack_ns = -1;    // of a running door (/proc/PID/timerslack_ns), -1 unread
  long default_slack_ns = -1;  // of this process, which keeps the default

  // The reference for the processor time: a busy-wait pause.
  double busy_wait_cpu_share = 0;

  // Pauses inside a process: the door's clock (with its timer slack) and a
  // bare clock_nanosleep to an absolute deadline (with the default slack).
  Summary clock_overshoot_ms;
  Summary raw_sleep_overshoot_ms;

  // From the door's start to the first byte at the caller, one value a run.
  Summary first_byte_ms;
  Summary startup_peak_kib;
  // A whole run with no strings, spawn to reap, and its reference run just
  // before or after it: /bin/true spawned and reaped the same way.
  Summary start_end_ms;
  Summary true_ms;
  int start_end_failures = 0;

  // Many doors at once.
  int nodes = 0;
  double node_pauses_ms = 0;
  Summary node_wall_over_pauses;  // fraction
  Summary node_cpu_share;         // fraction
  int node_failures = 0;

  // Peak memory with one line of long_line_bytes, no line feed in it: the
  // door with it before its configuration, the door with it as the first
  // line of its door file, and vorlix-profile set on a profile of that one
  // line.
  std::size_t long_line_bytes = 0;
  LongLineRun config_prefix;
  LongLineRun door_file_line;
  LongLineRun profile_set;

  // The door under strace: a run of one section of trace_steps colour steps
  // (1 ms pauses, pseudo-terminal caller and screen) against the same run
  // without steps; the difference, per step.
  int trace_steps = 0;
  long calls_without_steps = -1;
  double calls_per_step = -1;
  double writes_per_step = -1;
  std::string trace_error;  // why there is no figure

  // vorlix-preview --gif on a configuration of one section, wall time.
  int preview_short_steps = 0;
  int preview_long_steps = 0;
  Summary preview_short_ms;
  Summary preview_long_ms;
  int preview_failures = 0;
};

// The names of the parts of measure_processes, in the order they run:
// startup, start-end, pauses, caller, example, nodes, long-lines, strace,
// preview.
const std::vector<std::string>& process_parts();

// Runs the parts options.parts names (all of them when it names none);
// progress goes to stderr.
ProcessFigures measure_processes(const ProcessOptions& options);

}  // namespace vorlix::bench
