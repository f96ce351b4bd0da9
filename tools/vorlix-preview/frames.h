// From what the caller received to the frames of the preview.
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
// The screen is an 80 x 25 cell buffer, from blanks in light gray on black,
// into which the received bytes are rendered by the library's cell-buffer
// renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording.h"

namespace vorlix::preview {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Frame {
  std::size_t received = 0;  // the bytes the screen shows
  std::uint64_t ms = 0;      // how long it stands, in milliseconds
};

[[nodiscard]] std::vector<Frame> frames_of(const Transcript& transcript);

// The cells (2 bytes each, 80 x 25) after the first `received` bytes.
[[nodiscard]] std::vector<std::uint8_t> screen_after(const Transcript& transcript,
                                                     std::size_t received);

// A frame's time as GIF delays, in hundredths of a second: rounded to the
// nearest (half up), and at least 2, since many viewers show a delay of 0
// or 1 as 10. A time above the longest delay a GIF frame holds (65535, some
// 11 minutes) is split over several delays, each at least 2, so the frame
// is written that many times.
[[nodiscard]] std::vector<std::uint16_t> gif_delays(std::uint64_t ms);

}  // namespace vorlix::preview
