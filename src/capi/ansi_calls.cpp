// The C calls of the ANSI art interpreters, over the library's renderer
// and console player.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "ansi/art_file.h"
#include "ansi/cell_renderer.h"
#include "ansi/console_player.h"
#include "console/local_console.h"
#include "vorlix/vorlix.h"

namespace ansi = vorlix::ansi;

static_assert(
    std::is_same_v<decltype(vorlix_render_ansi_to_buffer), decltype(ansi::render_ansi_to_buffer)>);
static_assert(VORLIX_ART_DONE == ansi::kArtDone && VORLIX_ART_CANNOT_OPEN == ansi::kArtCannotOpen &&
              VORLIX_ART_READ_ERROR == ansi::kArtReadError &&
              VORLIX_ART_BAD_SIZE == ansi::kArtBadSize);

namespace {

// The descriptor is open, and open for writing.
bool open_for_writing(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

}  // namespace

extern "C" {

uint8_t vorlix_render_ansi_to_buffer(const char* path, uint8_t* cells, uint8_t width,
                                     uint8_t height) {
  return ansi::render_ansi_to_buffer(path, cells, width, height);
}

// A span may not start at NULL with a length: no bytes where some are
// promised are refused, and a NULL buffer of cells is an empty one (too
// small for any picture).
uint8_t vorlix_render_ansi_bytes(const uint8_t* bytes, size_t length, uint8_t* cells,
                                 size_t cells_size, uint8_t width, uint8_t height) {
  if (bytes == nullptr && length > 0) return ansi::kArtCannotOpen;
  if (cells == nullptr) cells_size = 0;
  return ansi::render_ansi_bytes(std::span(bytes, length), std::span(cells, cells_size), width,
                                 height);
}

// As vorlix-ansi play: the file is opened first, so that a name that cannot
// be opened leaves the terminal untouched (the console would otherwise ask
// for the cursor's position and put the colours back); the console over the
// terminal finishes it as it goes out of scope.
uint8_t vorlix_play_ansi_file(const char* path, int terminal_fd) {
  if (!open_for_writing(terminal_fd)) return VORLIX_ART_BAD_TERMINAL;
  ansi::ArtFile file(path);
  if (!file.is_open()) return ansi::kArtCannotOpen;
  vorlix::console::LocalConsole local(terminal_fd, terminal_fd);
  return ansi::play_ansi_file(file, local.console());
}

}  // extern "C"
