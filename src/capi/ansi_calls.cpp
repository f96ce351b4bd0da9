// The C calls of the ANSI art interpreters, over the library's renderer
// and console player: the sides the C types admit beyond 1 to 255, and
// cell buffers too small for them, are refused here before the library's
// 8-bit sides are handed on.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ansi/art_file.h"
#include "ansi/art_height.h"
#include "ansi/cell_canvas.h"
#include "ansi/cell_renderer.h"
#include "ansi/console_player.h"
#include "common/handles.h"
#include "console/local_console.h"
#include "vorlix/vorlix.h"

namespace ansi = vorlix::ansi;

static_assert(VORLIX_ART_DONE == ansi::kArtDone && VORLIX_ART_CANNOT_OPEN == ansi::kArtCannotOpen &&
              VORLIX_ART_READ_ERROR == ansi::kArtReadError &&
              VORLIX_ART_BAD_SIZE == ansi::kArtBadSize);

namespace {

// A side of a picture: 1 to 255 cells.
bool side_fits(unsigned side) {
  return side >= 1 && side <= static_cast<unsigned>(ansi::kWidestCanvas);
}

// width x height cells fit into cells_size bytes at cells (sides that fit).
bool cells_fit(const std::uint8_t* cells, std::size_t cells_size, unsigned width, unsigned height) {
  return cells != nullptr && std::size_t{2} * width * height <= cells_size;
}

}  // namespace

extern "C" {

uint8_t vorlix_render_ansi_to_buffer(const char* path, uint8_t* cells, size_t cells_size,
                                     unsigned width, unsigned height) {
  if (!side_fits(width) || !side_fits(height) || !cells_fit(cells, cells_size, width, height))
    return VORLIX_ART_BAD_SIZE;
  return ansi::render_ansi_to_buffer(path, cells, static_cast<std::uint8_t>(width),
                                     static_cast<std::uint8_t>(height));
}

// A span may not start at NULL with a length: no bytes where some are
// promised are refused.
uint8_t vorlix_render_ansi_bytes(const uint8_t* bytes, size_t length, uint8_t* cells,
                                 size_t cells_size, unsigned width, unsigned height) {
  if (bytes == nullptr && length > 0) return ansi::kArtCannotOpen;
  if (!side_fits(width) || !side_fits(height) || !cells_fit(cells, cells_size, width, height))
    return VORLIX_ART_BAD_SIZE;
  return ansi::render_ansi_bytes(std::span(bytes, length), std::span(cells, cells_size),
                                 static_cast<std::uint8_t>(width),
                                 static_cast<std::uint8_t>(height));
}

uint8_t vorlix_ansi_file_height(const char* path, unsigned width, unsigned* height) {
  if (!side_fits(width) || height == nullptr) return VORLIX_ART_BAD_SIZE;
  int rows = 0;
  const std::uint8_t result = ansi::art_file_height(path, static_cast<int>(width), rows);
  if (result != ansi::kArtCannotOpen) *height = static_cast<unsigned>(rows);
  return result;
}

// As vorlix-ansi play: the file is opened first, so that a name that cannot
// be opened leaves the terminal untouched (the console would otherwise ask
// for the cursor's position and put the colours back); the console over the
// terminal finishes it as it goes out of scope.
uint8_t vorlix_play_ansi_file(const char* path, int terminal_fd) {
  // The C library's descriptor, as the system's handle (on POSIX the same).
  const vorlix::os::Handle terminal = vorlix::handle_of_descriptor(terminal_fd);
  if (!vorlix::is_open_for_writing(terminal)) return VORLIX_ART_BAD_TERMINAL;
  ansi::ArtFile file(path);
  if (!file.is_open()) return ansi::kArtCannotOpen;
  vorlix::console::LocalConsole local(terminal, terminal);
  return ansi::play_ansi_file(file, local.console());
}

}  // extern "C"
