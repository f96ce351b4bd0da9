// How tall a piece of ANSI art is: the rows down to the last one it draws on
// that holds anything but the blank a picture starts with (a blank in light
// gray on black), at least one. vorlix-ansi render --height auto draws art
// at this height, and vorlix_ansi_file_height tells it.
#pragma once

#include <cstdint>
#include <span>

#include "ansi/cell_canvas.h"

namespace vorlix::ansi {

// Of the first drawn_rows rows of a picture width cells wide (cells in the
// renderer's layout, 2 bytes a cell, at least that many rows), those down to
// the last one holding anything but that blank: 1 to drawn_rows, 1 when
// drawn_rows is 0.
int used_rows(std::span<const std::uint8_t> cells, int width, int drawn_rows);

// The height of the art file at path, read as the renderers read it (every
// byte art; a SAUCE record at its end too) into a canvas width cells wide (1
// to kWidestCanvas) and kTallestCanvas rows tall: art that goes further down
// gives kTallestCanvas. kArtDone, kArtCannotOpen (height unchanged), or
// kArtReadError (the height of what was read until then).
std::uint8_t art_file_height(const char* path, int width, int& height);

}  // namespace vorlix::ansi
