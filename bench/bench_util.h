// Small pieces every measurement here uses: a monotonic time stamp, order
// statistics and the art files of a folder. Temporary folders, files,
// pseudo-terminals and the door's files come from the test kit
// (tests/support).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::bench {

// Nanoseconds on CLOCK_MONOTONIC, the clock the door's pauses run on.
std::int64_t now_ns();

// Order statistics of a sample; an empty sample gives zeros.
struct Summary {
  std::size_t count = 0;
  double min = 0;
  double p25 = 0;  // the quartiles, which a figure's spread is told by
  double median = 0;
  double p75 = 0;
  double p90 = 0;
  double p99 = 0;
  double max = 0;
};
Summary summarize(std::vector<double> values);
// The q-quantile (0..1) of values, interpolated between neighbours.
double quantile(std::vector<double> values, double q);

// A ratio of two figures measured side by side, a over b: the ratio of
// their medians, and the spread it may take from their quartiles (low: a's
// lower quartile over b's upper one; high: the other way round).
struct Ratio {
  double median = 0;
  double low = 0;
  double high = 0;
};
Ratio ratio_of(const Summary& a, const Summary& b);

// Every regular file under folder whose name ends in .ans (any case),
// sorted by path.
std::vector<std::string> ansi_files_under(const std::string& folder);

}  // namespace vorlix::bench
