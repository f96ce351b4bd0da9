// An animated GIF (GIF89a, through giflib) built frame by frame in memory.
//
// The global colour table holds the 16 PC colours (palette.h), so a
// raster's colour numbers are the GIF's pixel values. The animation loops
// forever (the NETSCAPE2.0 application extension with a count of 0). Every
// frame after the first stores only the smallest rectangle that holds the
// pixels changed since the frame before, drawn over it (disposal "do not
// dispose"); a frame that changes nothing stores one unchanged pixel, so it
// still counts as a frame with its own delay.
#pragma once

#include <cstdint>
#include <string>

#include "picture/raster.h"

namespace vorlix::picture {

class GifAnimation {
 public:
  // Every frame is a raster of width x height pixels (1 to 65535 each).
  GifAnimation(int width, int height);
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;
  ~GifAnimation();

  // Adds the next frame, shown for delay_cs hundredths of a second. false
  // when giflib fails (error() says why) or the raster has the wrong size;
  // the animation is then of no use.
  bool add_frame(const Raster& raster, std::uint16_t delay_cs);
  // Ends the file and moves its bytes into out; false on failure.
  bool finish(std::string& out);
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] int frame_count() const { return frames_; }

 private:
  bool start();
  bool fail(int gif_error);

  int width_;
  int height_;
  void* gif_ = nullptr;  // GifFileType, kept out of this header
  std::string bytes_;
  std::string error_;
  Raster previous_;
  int frames_ = 0;
  bool failed_ = false;
};

}  // namespace vorlix::picture
