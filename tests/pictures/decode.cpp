#include "decode.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vorlix::picture_test {

std::optional<RgbImage> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // assign, not resize: g++ 12 takes resize's default construction for a
  // null dereference where size_t is 32 bits (-Wnull-dereference).
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

int loop_count_of(const SavedImage& first) {
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& app = first.ExtensionBlocks[i];
    const ExtensionBlock& sub = first.ExtensionBlocks[i + 1];
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 && sub.Bytes[0] == 1)
      return sub.Bytes[1] | (sub.Bytes[2] << 8);
  }
  return -1;
}

}  // namespace

std::optional<GifMovie> read_gif(const std::string& path) {
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &err));
  if (!gif || DGifSlurp(gif.get()) == GIF_ERROR) return std::nullopt;
  GifMovie movie;
  movie.width = gif->SWidth;
  movie.height = gif->SHeight;
  if (gif->ImageCount > 0) movie.loop_count = loop_count_of(gif->SavedImages[0]);
  RgbImage screen;
  screen.width = movie.width;
  screen.height = movie.height;
  screen.rgb.assign(
      3 * static_cast<std::size_t>(movie.width) * static_cast<std::size_t>(movie.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif.get(), i, &control) == GIF_ERROR) return std::nullopt;
    movie.delays_cs.push_back(control.DelayTime);
    if (control.DisposalMode != DISPOSE_DO_NOT) movie.only_do_not_dispose = false;
    const ColorMapObject* map =
        frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (map == nullptr) return std::nullopt;
    const GifImageDesc& d = frame.ImageDesc;
    movie.rects.push_back({d.Left, d.Top, d.Width, d.Height});
    if (d.ColorMap != nullptr) movie.any_local_colour_table = true;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int sx = d.Left + x;
        const int sy = d.Top + y;
        if (sx >= movie.width || sy >= movie.height) return std::nullopt;
        const int index =
            frame.RasterBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.Width) +
                             static_cast<std::size_t>(x)];
        if (index >= map->ColorCount) return std::nullopt;
        const GifColorType c = map->Colors[index];
        const std::size_t at =
            3 * (static_cast<std::size_t>(sy) * static_cast<std::size_t>(movie.width) +
                 static_cast<std::size_t>(sx));
        screen.rgb[at] = c.Red;
        screen.rgb[at + 1] = c.Green;
        screen.rgb[at + 2] = c.Blue;
      }
    }
    movie.screens.push_back(screen);
  }
  return movie;
}

std::optional<std::vector<LzwCodes>> read_gif_codes(const std::string& path) {
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &err));
  if (!gif) return std::nullopt;
  std::vector<LzwCodes> frames;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return frames;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
      while (block != nullptr)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR)
      return std::nullopt;
    // The length of each code's string, to count the pixels; the codes
    // above the clear and end codes are assigned one a code from the
    // second code after a clear on, to the largest a 12-bit code holds.
    const ColorMapObject* map =
        gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (map == nullptr) return std::nullopt;
    const int clear = 1 << std::max(map->BitsPerPixel, 2);
    const int first_free = clear + 2;
    std::vector<std::size_t> length(4096, 1);
    int next = first_free;
    int previous = -1;
    LzwCodes frame;
    for (bool first = true;; first = false) {
      int code = 0;
      if (DGifGetLZCodes(gif.get(), &code) == GIF_ERROR) {
        // Only a stream read to its end code leaves the file readable.
        frames.push_back(frame);
        return frames;
      }
      if (code == -1) {
        frame.ends_with_end_code = true;
        break;
      }
      if (code == clear) {
        if (first) {
          frame.starts_with_clear = true;
        } else if (frame.clears++ == 0) {
          frame.pixels_before_clear = frame.pixels;
        }
        next = first_free;
        previous = -1;
        continue;
      }
      if (code >= next + (previous >= 0 ? 1 : 0) || code == clear + 1) return std::nullopt;
      std::size_t n = code < next ? length[static_cast<std::size_t>(code)] : 0;
      if (previous >= 0 && next < 4096) {
        length[static_cast<std::size_t>(next)] = length[static_cast<std::size_t>(previous)] + 1;
        if (code == next) n = length[static_cast<std::size_t>(next)];
        ++next;
      }
      ++frame.codes;
      frame.pixels += n;
      previous = code;
    }
    frames.push_back(frame);
  }
}

std::string first_difference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(a.at(x, y) == b.at(x, y)))
        return "first difference at pixel " + std::to_string(x) + "," + std::to_string(y) +
               " (cell " + std::to_string(x / 8) + "," + std::to_string(y / 16) + ")";
  return "none";
}

}  // namespace vorlix::picture_test
