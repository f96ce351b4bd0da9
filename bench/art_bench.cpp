// The two ANSI art interpreters on the corpus of real art, whole files as
// they are (SAUCE records included), each read from its file for every pass:
//   BM_RenderCorpus  render_ansi_to_buffer into an 80 x 25 cell buffer;
//   BM_PlayCorpus    play_ansi_file onto an 80 x 25 console whose terminal
//                    is written to /dev/null (the model and the terminal's
//                    sequences, without a terminal to wait for).
// Their references are in art_reference_bench.cpp.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <string>

#include "ansi/cell_renderer.h"
#include "ansi/console_player.h"
#include "art_corpus.h"
#include "base/clock.h"
#include "common/unique_fd.h"
#include "console/ansi_terminal.h"
#include "console/console.h"

namespace vorlix::bench {
namespace {

class NoClock final : public base::Clock {
 public:
  void pause_ms(std::uint16_t /*ms*/) override {}
};

void BM_RenderCorpus(benchmark::State& state) {
  const ArtCorpus& corpus = art_corpus();
  std::array<std::uint8_t, 2 * 80 * 25> cells{};
  for (auto _ : state) {
    for (const std::string& path : corpus.files) {
      if (ansi::render_ansi_to_buffer(path.c_str(), cells.data(), 80, 25) != ansi::kArtDone) {
        state.SkipWithError("a file of the corpus did not render");
        return;
      }
      benchmark::DoNotOptimize(cells.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}
BENCHMARK(BM_RenderCorpus)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlayCorpus(benchmark::State& state) {
  const ArtCorpus& corpus = art_corpus();
  const UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  NoClock clock;
  console::AnsiTerminal terminal(null.get(), 80, 25);
  console::Console console(console::Size{80, 25}, terminal, clock);
  for (auto _ : state) {
    for (const std::string& path : corpus.files) {
      if (ansi::play_ansi_file(path.c_str(), console) != ansi::kArtDone) {
        state.SkipWithError("a file of the corpus did not play");
        return;
      }
    }
    console.flush();
  }
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}
BENCHMARK(BM_PlayCorpus)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix::bench
