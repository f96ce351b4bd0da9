// From what the caller received to the frames of the preview.
//
// Frames
// ------
//
// A frame is the caller's screen as it stands when the door begins a pause,
// shown for that pause. A pause that begins with nothing sent since the
// pause before it (the pause after a string's last colour step follows the
// step's own pause; a string without colour steps sends nothing) adds its
// time to the frame before, so there is one frame for each colour step.
// A run without any pause gives one frame of the screen at the start, shown
// for 0 ms. What the door sends after its last pause (the closing code,
// which clears the screen) makes no frame.
//
// The screen
// ----------
//
// The screen is an 80 x 25 cell buffer, from blanks in light gray on black,
// into which the received bytes are rendered by the library's cell-buffer
// renderer. One renderer is fed the bytes step by step, from one frame to
// the next, so drawing every frame of a run takes time in proportion to the
// run (rendering each screen afresh from the first byte would take time in
// proportion to its square); the screens are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ansi/cell_canvas.h"
#include "recording.h"

namespace vorlix::preview {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Frame {
  std::size_t received = 0;  // the bytes the screen shows
  std::uint64_t ms = 0;      // how long it stands, in milliseconds
};

[[nodiscard]] std::vector<Frame> frames_of(const Transcript& transcript);

// The screens of a transcript, one after another, from one renderer.
class Screens {
 public:
  explicit Screens(const Transcript& transcript);
  // The cells (2 bytes each, 80 x 25, row by row) after the first received
  // bytes (all of them when there are fewer), valid until the next call.
  // Each call renders only the bytes since the call before; a call for
  // fewer bytes than the one before starts again from the first byte.
  [[nodiscard]] std::span<const std::uint8_t> after(std::size_t received);

 private:
  const Transcript& transcript_;
  std::unique_ptr<ansi::CellCanvas> canvas_;
  std::size_t fed_ = 0;
  std::vector<std::uint8_t> cells_;
};

// The same screen rendered afresh from the first byte: what the screens
// of Screens are checked against.
[[nodiscard]] std::vector<std::uint8_t> screen_after(const Transcript& transcript,
                                                     std::size_t received);

// A frame's time as GIF delays, in hundredths of a second: rounded to the
// nearest (half up), and at least 2, since many viewers show a delay of 0
// or 1 as 10. A time above the longest delay a GIF frame holds (65535, some
// 11 minutes) is split over several delays, each at least 2, so the frame
// is written that many times.
[[nodiscard]] std::vector<std::uint16_t> gif_delays(std::uint64_t ms);

// The pictures of a run: the animated GIF of every frame with its delays,
// and the PNG of the last frame. false, with the reason in error, when the
// picture library fails.
bool draw_animation(const Transcript& transcript, std::string& gif, std::string& error);
bool draw_last_frame(const Transcript& transcript, std::string& png, std::string& error);

}  // namespace vorlix::preview
