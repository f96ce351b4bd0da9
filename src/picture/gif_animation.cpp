#include "picture/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "picture/palette.h"

namespace vorlix::picture {

namespace {

GifFileType* as_gif(void* p) {
  return static_cast<GifFileType*>(p);
}

// giflib hands every piece of the file to this function.
int append_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

class ColourMap {
 public:
  ColourMap() {
    std::array<GifColorType, kPalette.size()> colours{};
    for (std::size_t i = 0; i < kPalette.size(); ++i)
      colours[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
    map_ = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  ~ColourMap() { GifFreeMapObject(map_); }
  [[nodiscard]] ColorMapObject* get() const { return map_; }

 private:
  ColorMapObject* map_;
};

// The smallest rectangle holding every pixel in which a and b differ.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};
Rect changed_rect(const Raster& a, const Raster& b) {
  int left = a.width;
  int right = -1;
  int top = a.height;
  int bottom = -1;
  for (int y = 0; y < a.height; ++y) {
    const std::uint8_t* pa =
        a.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    const std::uint8_t* pb =
        b.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width);
    if (std::equal(pa, pa + a.width, pb)) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < a.width; ++x) {
      if (pa[x] != pb[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (bottom < 0) return {0, 0, 1, 1};  // nothing changed: one pixel, as it was
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifAnimation::GifAnimation(int width, int height) : width_(width), height_(height) {}

GifAnimation::~GifAnimation() {
  if (gif_ != nullptr) {
    int ignored = 0;
    EGifCloseFile(as_gif(gif_), &ignored);
  }
}

bool GifAnimation::fail(int gif_error) {
  failed_ = true;
  const char* text = GifErrorString(gif_error);
  error_ = text != nullptr ? text : "giflib failed";
  return false;
}

bool GifAnimation::start() {
  int err = 0;
  gif_ = EGifOpen(&bytes_, append_bytes, &err);
  if (gif_ == nullptr) return fail(err);
  GifFileType* gif = as_gif(gif_);
  EGifSetGifVersion(gif, true);  // GIF89a: delays and looping
  const ColourMap colours;
  if (colours.get() == nullptr) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
  if (EGifPutScreenDesc(gif, width_, height_, 8, 0, colours.get()) == GIF_ERROR)
    return fail(gif->Error);
  // Loop forever: NETSCAPE2.0, sub-block 1, a count of 0.
  static constexpr std::array<GifByteType, 11> kLoopApp = {'N', 'E', 'T', 'S', 'C', 'A',
                                                           'P', 'E', '2', '.', '0'};
  static constexpr std::array<GifByteType, 3> kLoopForever = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, kLoopApp.size(), kLoopApp.data()) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, kLoopForever.size(), kLoopForever.data()) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR)
    return fail(gif->Error);
  return true;
}

bool GifAnimation::add_frame(const Raster& raster, std::uint16_t delay_cs) {
  if (failed_) return false;
  if (raster.width != width_ || raster.height != height_) {
    failed_ = true;
    error_ = "a frame of the wrong size";
    return false;
  }
  if (gif_ == nullptr && !start()) return false;
  GifFileType* gif = as_gif(gif_);

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  std::array<GifByteType, 4> extension{};
  const std::size_t n = EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), extension.data()) ==
      GIF_ERROR)
    return fail(gif->Error);

  const Rect r = frames_ == 0 ? Rect{0, 0, width_, height_} : changed_rect(previous_, raster);
  if (EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR)
    return fail(gif->Error);
  std::vector<GifPixelType> line(static_cast<std::size_t>(r.width));
  for (int y = r.top; y < r.top + r.height; ++y) {
    const std::uint8_t* row = raster.pixels.data() +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(r.left);
    std::copy(row, row + r.width, line.begin());
    if (EGifPutLine(gif, line.data(), r.width) == GIF_ERROR) return fail(gif->Error);
  }
  previous_ = raster;
  ++frames_;
  return true;
}

bool GifAnimation::finish(std::string& out) {
  out.clear();
  if (failed_) return false;
  if (gif_ == nullptr) {
    failed_ = true;
    error_ = "an animation without frames";
    return false;
  }
  int err = 0;
  const int closed = EGifCloseFile(as_gif(gif_), &err);  // frees it either way
  gif_ = nullptr;
  if (closed == GIF_ERROR) return fail(err);
  out = std::move(bytes_);
  bytes_.clear();
  return true;
}

}  // namespace vorlix::picture
