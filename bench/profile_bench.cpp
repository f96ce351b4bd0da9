// get_profile_string on large profiles: sections of key lines with DOS
// line ends, the wanted key the last line of the last section, so every
// call scans the whole file.
//   BM_GetProfileString1MB    about 1 MB, the library's function;
//   BM_ProfileScan64MB        64 MB through the C API, as a program calls it;
//   BM_ProfileScanFloor       its floor: the same file read in 64 KiB blocks
//                             and memchr of the key's first byte over them,
//                             the least any scan for the key must do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "profile/profile.h"
#include "support/temp_dir.h"
#include "vorlix/vorlix.h"

namespace vorlix::bench {
namespace {

std::string large_profile(std::size_t at_least) {
  std::string text = "; a profile of many nodes\r\n";
  for (int s = 1; text.size() < at_least; ++s) {
    text += "[NODE_" + std::to_string(s) + "]\r\n";
    for (int k = 1; k <= 20; ++k) {
      text += "KEY_" + std::to_string(k) + "=value " + std::to_string(k) + " of node " +
              std::to_string(s) + ", some text\r\n";
    }
    text += "\r\n";
  }
  text += "[LAST]\r\nFIRST=1\r\nSECOND=2\r\nWANTED=the value at the very end\r\n";
  return text;
}

void BM_GetProfileString1MB(benchmark::State& state) {
  const testing::TempDir folder;
  const std::string text = large_profile(1 << 20);
  const std::string path = folder.write("BIG.INI", text);
  std::array<char, 64> value{};
  for (auto _ : state) {
    const profile::LookupResult r = profile::get_profile_string(
        path.c_str(), "LAST", "WANTED", value.data(), static_cast<std::int16_t>(value.size()));
    if (r != profile::LookupResult::kFound) {
      state.SkipWithError("the key was not found");
      break;
    }
    benchmark::DoNotOptimize(value.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_GetProfileString1MB)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The 64 MB profile, written once for both benchmarks below.
struct LargeProfile {
  testing::TempDir folder;
  std::string path;
  std::int64_t bytes = 0;
  LargeProfile() {
    const std::string text = large_profile(std::size_t{64} << 20);
    path = folder.write("HUGE.INI", text);
    bytes = static_cast<std::int64_t>(text.size());
  }
};
const LargeProfile& large_profile_file() {
  static const LargeProfile file;
  return file;
}

void BM_ProfileScan64MB(benchmark::State& state) {
  const LargeProfile& file = large_profile_file();
  std::array<char, 64> value{};
  for (auto _ : state) {
    if (vorlix_get_profile_string(file.path.c_str(), "LAST", "WANTED", value.data(), 64) !=
        VORLIX_OK) {
      state.SkipWithError("the key was not found");
      break;
    }
    benchmark::DoNotOptimize(value.data());
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ProfileScan64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProfileScanFloor(benchmark::State& state) {
  const LargeProfile& file = large_profile_file();
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    const UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
    std::size_t hits = 0;
    for (;;) {
      const ssize_t n = ::read(fd.get(), block.data(), block.size());
      if (n <= 0) break;
      const char* p = block.data();
      const char* const end = p + n;
      while (const void* w = std::memchr(p, 'W', static_cast<std::size_t>(end - p))) {
        ++hits;
        p = static_cast<const char*>(w) + 1;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ProfileScanFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix::bench
