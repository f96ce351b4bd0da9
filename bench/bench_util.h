// Small pieces every measurement here uses: a monotonic time stamp, order
// statistics, temporary folders and whole-file reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::bench {

// Nanoseconds on CLOCK_MONOTONIC, the clock the door's pauses run on.
std::int64_t now_ns();

// Order statistics of a sample; an empty sample gives zeros.
struct Summary {
  std::size_t count = 0;
  double min = 0;
  double median = 0;
  double p90 = 0;
  double p99 = 0;
  double max = 0;
};
Summary summarize(std::vector<double> values);
// The q-quantile (0..1) of values, interpolated between neighbours.
double quantile(std::vector<double> values, double q);

// A fresh folder under $TMPDIR (or /tmp) that is removed, with everything in
// it, when the object goes.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string file(std::string_view name) const;

 private:
  std::string path_;
};

// Whole-file helpers; both throw std::runtime_error when the file refuses.
std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, std::string_view bytes);

// Every regular file under folder whose name ends in .ans (any case),
// sorted by path.
std::vector<std::string> ansi_files_under(const std::string& folder);

}  // namespace vorlix::bench
