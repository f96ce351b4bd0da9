// An animated GIF (GIF89a) built frame by frame in memory.
//
// The global colour table holds the 16 PC colours (palette.h), so a
// raster's colour numbers are the GIF's pixel values (taken modulo 16). The
// animation loops forever (the NETSCAPE2.0 application extension with a
// count of 0). Every frame has a graphic control extension with its delay
// and the disposal "do not dispose", and no colour table of its own. Every
// frame after the first stores only the smallest rectangle that holds the
// pixels changed since the frame before, drawn over it; a frame that
// changes nothing stores one unchanged pixel, so it still counts as a frame
// with its own delay. The pixels are compressed by gif_lzw.h.
#pragma once

#include <cstdint>
#include <string>

#include "picture/gif_lzw.h"
#include "picture/raster.h"

namespace vorlix::picture {

class GifAnimation {
 public:
  // Every frame is a raster of width x height pixels (1 to 65535 each).
  GifAnimation(int width, int height);
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;
  ~GifAnimation() = default;

  // Adds the next frame, shown for delay_cs hundredths of a second. false
  // when the raster has the wrong size, the size is out of range, or the
  // animation is finished (error() says why); the animation is then of no
  // use.
  bool add_frame(const Raster& raster, std::uint16_t delay_cs);
  // Ends the file and moves its bytes into out; false (out empty) when a
  // frame failed or there is none.
  bool finish(std::string& out);
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] int frame_count() const { return frames_; }

 private:
  bool fail(const char* why);
  bool start();

  int width_;
  int height_;
  std::string bytes_;
  std::string error_;
  Raster previous_;
  GifLzwEncoder lzw_;
  int frames_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace vorlix::picture
