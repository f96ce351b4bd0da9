// vorlix-ansi: shows ANSI art files with the library's two interpreters.
// See docs/vorlix-ansi.1.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/art_height.h"
#include "ansi/cell_canvas.h"
#include "ansi/console_player.h"
#include "art_modes.h"
#include "command_line.h"
#include "common/handles.h"
#include "common/standard_output.h"
#include "common/system_io.h"
#include "common/temp_files.h"
#include "console/local_console.h"
#include "picture/picture_file.h"
#include "picture/png_image.h"
#include "picture/raster.h"
#include "picture_output.h"
#include "sauce.h"

namespace {

using vorlix::ansi_tool::Action;
using vorlix::ansi_tool::Request;

constexpr int kUsageError = 64;  // EX_USAGE
constexpr int kOutputError = vorlix::kExitOutputError;

void report(const std::string& path, std::uint8_t result) {
  if (result == vorlix::ansi::kArtCannotOpen)
    std::fprintf(stderr, "vorlix-ansi: %s: cannot open the file\n", path.c_str());
  else if (result == vorlix::ansi::kArtReadError)
    std::fprintf(stderr, "vorlix-ansi: %s: read error\n", path.c_str());
}

// The terminal is not touched at all when the file cannot be opened, so a
// mistyped name leaves the screen and the cursor as they were.
int play(const Request& request) {
  vorlix::ansi::ArtFile file(request.path.c_str());
  if (!file.is_open()) {
    report(request.path, vorlix::ansi::kArtCannotOpen);
    return vorlix::ansi::kArtCannotOpen;
  }
  std::uint8_t result = 0;
  {
    // Going out of scope, the local console finishes the terminal: its own
    // colours again and a visible cursor, the cells and the cursor kept.
    vorlix::console::LocalConsole local(vorlix::standard_output(), vorlix::standard_input());
    result = vorlix::ansi::play_ansi_file(file, local.console());
  }
  report(request.path, result);
  return result;
}

// The whole file, up to kMaxArtBytes. kArtDone, kArtCannotOpen (also for a
// file larger than that), or kArtReadError with the bytes read until then.
constexpr std::size_t kMaxArtBytes = 64U << 20U;

std::uint8_t read_art(const std::string& path, std::vector<std::uint8_t>& bytes, bool& too_large) {
  vorlix::ansi::ArtFile file(path.c_str());
  if (!file.is_open()) return vorlix::ansi::kArtCannotOpen;
  std::vector<std::uint8_t> chunk(vorlix::ansi::kReadChunk);
  for (;;) {
    const std::ptrdiff_t n = file.read(chunk);
    if (n < 0) return vorlix::ansi::kArtReadError;
    if (n == 0) return vorlix::ansi::kArtDone;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxArtBytes) {
      too_large = true;
      return vorlix::ansi::kArtCannotOpen;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

int write_png(const Request& request, std::span<const std::uint8_t> cells, int width, int height,
              bool ice) {
  const vorlix::picture::Raster raster = vorlix::picture::draw_cells(
      cells, width, height, ice ? vorlix::picture::Blink::ice : vorlix::picture::Blink::ignored);
  std::string png;
  std::string error;
  if (!vorlix::picture::encode_png(raster, png, error)) {
    std::fprintf(stderr, "vorlix-ansi: cannot make the PNG image: %s\n", error.c_str());
    return kOutputError;
  }
  if (const int err = vorlix::picture::write_picture_file(request.png_path, png); err != 0) {
    std::fprintf(stderr, "vorlix-ansi: cannot write %s: %s\n", request.png_path.c_str(),
                 std::strerror(err));
    return kOutputError;
  }
  return 0;
}

// Rows lost off the top are told once the picture is out, so that on a
// terminal the words stand below it; the picture is made all the same.
void tell_cropped(const Request& request, const vorlix::ansi::CellCanvas& canvas) {
  if (canvas.scrolled_rows() == 0) return;
  std::fprintf(stderr,
               "vorlix-ansi: %s: the art is taller than %d rows: its first %llu rows scrolled "
               "off the top%s\n",
               request.path.c_str(), canvas.height(),
               static_cast<unsigned long long>(canvas.scrolled_rows()),
               request.height_auto ? "" : " (--height auto draws it whole)");
}

// The file is read whole and its SAUCE record (sauce.h) taken off: the
// record gives the width when --width does not. iCE colours come from
// --ice or --no-ice, else from the art's own ESC[?33h or ESC[?33l (the last
// one), else from the record. The art is drawn into a canvas of the height
// asked, or for --height auto into the tallest one, of which the picture
// keeps the rows down to the last one the art drew on. A file that could
// not be read to its end is drawn as far as it was read, record and all.
int render(const Request& request) {
  std::vector<std::uint8_t> bytes;
  bool too_large = false;
  const std::uint8_t result = read_art(request.path, bytes, too_large);
  if (result == vorlix::ansi::kArtCannotOpen) {
    if (too_large)
      std::fprintf(stderr, "vorlix-ansi: %s: larger than %zu MiB, not read\n", request.path.c_str(),
                   kMaxArtBytes >> 20U);
    else
      report(request.path, result);
    return result;
  }
  vorlix::ansi_tool::Sauce sauce;
  sauce.art_size = bytes.size();
  if (result == vorlix::ansi::kArtDone) sauce = vorlix::ansi_tool::read_sauce(bytes);
  const int width = request.width_given ? request.width : sauce.width.value_or(80);

  vorlix::ansi::CellCanvas canvas(
      width, request.height_auto ? vorlix::ansi::kTallestCanvas : request.height);
  std::optional<bool> art_ice;
  canvas.watch_sequences([&art_ice](std::uint8_t final, std::string_view parameters) {
    if (const std::optional<bool> ice = vorlix::ansi_tool::ice_mode(final, parameters))
      art_ice = ice;
  });
  canvas.feed(std::span<const std::uint8_t>(bytes).first(sauce.art_size));
  const bool ice = request.ice_given ? request.ice : art_ice.value_or(sauce.ice);
  const int drawn_rows = std::max(1, canvas.drawn_rows());
  std::vector<std::uint8_t> cells = canvas.rows(request.height_auto ? drawn_rows : canvas.height());
  int height = canvas.height();
  if (request.height_auto) {
    height = vorlix::ansi::used_rows(cells, width, drawn_rows);
    cells.resize(2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }

  if (!request.png_path.empty()) {
    if (const int status = write_png(request, cells, width, height, ice); status != 0)
      return status;
    tell_cropped(request, canvas);
    report(request.path, result);
    return result;
  }
  std::string picture;
  if (request.raw)
    picture.assign(cells.begin(), cells.end());
  else if (vorlix::is_terminal(vorlix::standard_output()))
    picture = vorlix::ansi_tool::coloured_picture(cells, width, height);
  else
    picture = vorlix::ansi_tool::text_picture(cells, width, height);
  // A picture that does not reach its file (a full disk) is a failure.
  if (!vorlix::write_all(vorlix::standard_output(), picture)) {
    std::fprintf(stderr, "vorlix-ansi: cannot write the picture: %s\n", std::strerror(errno));
    return kOutputError;
  }
  tell_cropped(request, canvas);
  report(request.path, result);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  vorlix::remove_temp_files_on_signals();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Request request;
  std::string error;
  if (!vorlix::ansi_tool::parse_command_line(args, request, error)) {
    std::fprintf(stderr, "vorlix-ansi: %s\n%.*s", error.c_str(),
                 static_cast<int>(vorlix::ansi_tool::kUsage.size()),
                 vorlix::ansi_tool::kUsage.data());
    return kUsageError;
  }
  switch (request.action) {
    case Action::help:
      std::fwrite(vorlix::ansi_tool::kUsage.data(), 1, vorlix::ansi_tool::kUsage.size(), stdout);
      return vorlix::close_standard_output("vorlix-ansi") ? 0 : kOutputError;
    case Action::version:
      std::printf("vorlix-ansi (Vorlix) %s\n", VORLIX_VERSION);
      return vorlix::close_standard_output("vorlix-ansi") ? 0 : kOutputError;
    case Action::play:
      return play(request);
    case Action::render:
      return render(request);
  }
  return kUsageError;
}
