// What the renderer is measured against, on the same corpus of real ANSI
// art, whole files as they are (SAUCE records included), each read back
// from its file for every pass:
//   BM_LibvtermCorpus     libvterm's parser, state and screen (80 x 25,
//                         8-bit bytes, not UTF-8) fed the same bytes;
//   BM_TableLookupCorpus  one table lookup a byte, the ceiling of any
//                         interpreter that looks at every byte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "art_corpus.h"
#include "common/unique_fd.h"

namespace vorlix::bench {
namespace {

// Reads the whole file into buffer (grown as needed): its size.
std::size_t read_back(const std::string& path, std::vector<std::uint8_t>& buffer) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::size_t used = 0;
  if (!fd) return 0;
  for (;;) {
    if (buffer.size() - used < 32 * 1024) buffer.resize(buffer.size() + 64 * 1024);
    const ssize_t n = ::read(fd.get(), buffer.data() + used, buffer.size() - used);
    if (n <= 0) return used;
    used += static_cast<std::size_t>(n);
  }
}

void BM_LibvtermCorpus(benchmark::State& state) {
  const ArtCorpus& corpus = art_corpus();
  std::vector<std::uint8_t> bytes(256 * 1024);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  for (auto _ : state) {
    for (const std::string& path : corpus.files) {
      vterm_screen_reset(screen, 1);
      const std::size_t n = read_back(path, bytes);
      vterm_input_write(vt, reinterpret_cast<const char*>(bytes.data()), n);
    }
  }
  vterm_free(vt);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.bytes));
}
BENCHMARK(BM_LibvtermCorpus)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TableLookupCorpus(benchmark::State& state) {
  const ArtCorpus& corpus = art_corpus();
  std::vector<std::uint8_t> bytes(256 * 1024);
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::array<std::uint8_t, 2 * 80 * 25> cells{};
  for (auto _ : state) {
    for (const std::string& path : corpus.files) {
      const std::size_t n = read_back(path, bytes);
      // Each byte's entry goes to a cell, so nothing folds away.
      std::size_t cell = 0;
      for (std::size_t i = 0; i < n; ++i) {
        cells[cell] = table[bytes[i]];
        cell = cell + 2 == cells.size() ? 0 : cell + 2;
      }
      benchmark::DoNotOptimize(cells.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus.bytes));
}
BENCHMARK(BM_TableLookupCorpus)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix::bench
