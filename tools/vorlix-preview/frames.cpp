#include "frames.h"

#include <algorithm>

#include "ansi/cell_renderer.h"
#include "picture/gif_animation.h"
#include "picture/glyphs.h"
#include "picture/png_image.h"
#include "picture/raster.h"

namespace vorlix::preview {

namespace {

constexpr std::uint32_t kShortestDelay = 2;
constexpr std::uint32_t kLongestDelay = 65535;

std::span<const std::uint8_t> received_bytes(const Transcript& transcript, std::size_t received) {
  return {reinterpret_cast<const std::uint8_t*>(transcript.received.data()),
          std::min(received, transcript.received.size())};
}

picture::Raster draw_screen(std::span<const std::uint8_t> cells) {
  return picture::draw_cells(cells, kScreenWidth, kScreenHeight, picture::Blink::ignored);
}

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

Screens::Screens(const Transcript& transcript)
    : transcript_(transcript), cells_(2 * static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}

std::span<const std::uint8_t> Screens::after(std::size_t received) {
  const std::span<const std::uint8_t> bytes = received_bytes(transcript_, received);
  if (canvas_ == nullptr || bytes.size() < fed_) {
    canvas_ = std::make_unique<ansi::CellCanvas>(kScreenWidth, kScreenHeight);
    fed_ = 0;
  }
  canvas_->feed(bytes.subspan(fed_));
  fed_ = bytes.size();
  canvas_->copy_rows(kScreenHeight, cells_);
  return cells_;
}

std::vector<std::uint8_t> screen_after(const Transcript& transcript, std::size_t received) {
  std::vector<std::uint8_t> cells(2 * static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  (void)ansi::render_ansi_bytes(received_bytes(transcript, received), cells, kScreenWidth,
                                kScreenHeight);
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

bool draw_animation(const Transcript& transcript, std::string& gif, std::string& error) {
  picture::GifAnimation animation(kScreenWidth * picture::kGlyphWidth,
                                  kScreenHeight * picture::kGlyphHeight);
  Screens screens(transcript);
  for (const Frame& frame : frames_of(transcript)) {
    const picture::Raster raster = draw_screen(screens.after(frame.received));
    for (const std::uint16_t delay : gif_delays(frame.ms)) (void)animation.add_frame(raster, delay);
  }
  if (!animation.finish(gif)) {
    error = animation.error();
    return false;
  }
  return true;
}

bool draw_last_frame(const Transcript& transcript, std::string& png, std::string& error) {
  Screens screens(transcript);
  return picture::encode_png(draw_screen(screens.after(frames_of(transcript).back().received)), png,
                             error);
}

}  // namespace vorlix::preview
