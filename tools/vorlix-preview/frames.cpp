#include "frames.h"

#include <algorithm>
#include <span>

#include "ansi/cell_renderer.h"

namespace vorlix::preview {

namespace {
constexpr std::uint32_t kShortestDelay = 2;
constexpr std::uint32_t kLongestDelay = 65535;
}  // namespace

std::vector<Frame> frames_of(const Transcript& transcript) {
  std::vector<Frame> frames;
  for (const Transcript::Pause& pause : transcript.pauses) {
    if (!frames.empty() && frames.back().received == pause.received)
      frames.back().ms += pause.ms;
    else
      frames.push_back({pause.received, pause.ms});
  }
  if (frames.empty()) frames.push_back({0, 0});
  return frames;
}

std::vector<std::uint8_t> screen_after(const Transcript& transcript, std::size_t received) {
  std::vector<std::uint8_t> cells(2 * static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(transcript.received.data()),
                               std::min(received, transcript.received.size()));
  (void)ansi::render_ansi_bytes(bytes, cells, kScreenWidth, kScreenHeight);
  return cells;
}

std::vector<std::uint16_t> gif_delays(std::uint64_t ms) {
  std::uint64_t left = ms / 10 + (ms % 10 >= 5 ? 1 : 0);
  std::vector<std::uint16_t> delays;
  while (left > kLongestDelay) {
    // Keep at least the shortest delay for the last piece.
    const std::uint64_t piece =
        left - kLongestDelay >= kShortestDelay ? kLongestDelay : kLongestDelay - kShortestDelay;
    delays.push_back(static_cast<std::uint16_t>(piece));
    left -= piece;
  }
  delays.push_back(static_cast<std::uint16_t>(std::max<std::uint64_t>(left, kShortestDelay)));
  return delays;
}

}  // namespace vorlix::preview
