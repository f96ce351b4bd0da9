// get_profile_string on a large profile: about 1 MB of sections of key
// lines with DOS line ends, the wanted key the last line of the last
// section, so every call scans the whole file.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "profile/profile.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace vorlix::bench
