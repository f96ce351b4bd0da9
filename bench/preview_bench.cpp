// vorlix-preview's pictures of a long presentation: how the time to draw
// its animation grows with the number of colour steps.
//
// The transcript is what the door sends the caller for a configuration of
// steps / 8 strings of 8 colour steps each, at places spread over the
// screen, built from the display code table as the presenter writes a step
// (foreground, background, cursor, background, string, hidden cursor; the
// pause after it) with the start clear before it. The door itself does not
// run here: its configuration fetches read the file anew each time (nothing
// cached), so a whole preview of a larger configuration also spends longer
// on each fetch, which is the door's and not the pictures'.
//
//   BM_PreviewPictures2000, ...8000  draw_animation: one renderer fed the
//                                    bytes step by step, a frame at each
//                                    pause (what vorlix-preview runs)
//   BM_PreviewAfresh2000, ...8000    the reference: every frame's screen
//                                    rendered again from the first byte, as
//                                    vorlix-preview once did, into the same
//                                    animation
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "display/display_codes.h"
#include "frames.h"
#include "picture/gif_animation.h"
#include "picture/glyphs.h"
#include "picture/raster.h"

namespace vorlix::bench {
namespace {

std::string_view sequence_of(std::string_view name) {
  const display::DisplayCode* code = display::find_display_code(name);
  return code != nullptr ? code->sequence : std::string_view();
}

preview::Transcript presentation(int steps) {
  static constexpr std::array<std::string_view, 8> kForegrounds = {
      "FG_BLUE",   "FG_LIGHTBLUE", "FG_LIGHTCYAN", "FG_WHITE",
      "FG_YELLOW", "FG_LIGHTRED",  "FG_RED",       "FG_BLACK"};
  static constexpr std::array<std::string_view, 3> kBackgrounds = {"BG_BLACK", "BG_BLUE", "BG_RED"};
  constexpr int kColours = 8;
  preview::Transcript t;
  t.received += sequence_of("CLS");
  for (int s = 0; s < steps / kColours; ++s) {
    const std::string text = "string number " + std::to_string(s + 1) + " glowing";
    const int x = 1 + (s * 7) % 60;
    const int y = 1 + (s * 3) % 25;
    for (int m = 0; m < kColours; ++m) {
      const std::string_view bg = sequence_of(kBackgrounds[static_cast<std::size_t>((s + m) % 3)]);
      std::array<char, 24> cursor{};
      const int n = std::snprintf(cursor.data(), cursor.size(), "\x1b[%d;%dH", y, x);
      t.received += sequence_of(kForegrounds[static_cast<std::size_t>((s + m) % kColours)]);
      t.received += bg;
      t.received.append(cursor.data(), static_cast<std::size_t>(n));
      t.received += bg;
      t.received += text;
      t.received += sequence_of("CUR_HIDDEN");
      t.pauses.push_back({t.received.size(), 50});
    }
    t.pauses.push_back({t.received.size(), 100});  // DELAY_STRINGS
  }
  return t;
}

void pictures(benchmark::State& state, int steps) {
  const preview::Transcript transcript = presentation(steps);
  for (auto _ : state) {
    std::string gif;
    std::string error;
    if (!preview::draw_animation(transcript, gif, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(gif.data());
  }
  state.counters["steps"] = steps;
}

void afresh(benchmark::State& state, int steps) {
  const preview::Transcript transcript = presentation(steps);
  for (auto _ : state) {
    picture::GifAnimation animation(preview::kScreenWidth * picture::kGlyphWidth,
                                    preview::kScreenHeight * picture::kGlyphHeight);
    for (const preview::Frame& frame : preview::frames_of(transcript)) {
      const picture::Raster raster = picture::draw_cells(
          preview::screen_after(transcript, frame.received), preview::kScreenWidth,
          preview::kScreenHeight, picture::Blink::ignored);
      for (const std::uint16_t delay : preview::gif_delays(frame.ms))
        (void)animation.add_frame(raster, delay);
    }
    std::string gif;
    if (!animation.finish(gif)) {
      state.SkipWithError(animation.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(gif.data());
  }
  state.counters["steps"] = steps;
}

void BM_PreviewPictures2000(benchmark::State& state) {
  pictures(state, 2000);
}
void BM_PreviewPictures8000(benchmark::State& state) {
  pictures(state, 8000);
}
void BM_PreviewAfresh2000(benchmark::State& state) {
  afresh(state, 2000);
}
void BM_PreviewAfresh8000(benchmark::State& state) {
  afresh(state, 8000);
}
BENCHMARK(BM_PreviewPictures2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPictures8000)->UseRealTime()->Unit(benchmark::kMillisecond);
// Seconds a pass: one pass a repetition is enough to see the square.
BENCHMARK(BM_PreviewAfresh2000)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewAfresh8000)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlix::bench
