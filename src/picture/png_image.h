// A raster as a PNG image: an 8-bit palette image whose palette is the 16
// PC colours (palette.h), written by libpng.
#pragma once

#include <string>

#include "picture/raster.h"

namespace vorlix::picture {

// The PNG file's bytes; false (out empty) when libpng refuses the image,
// with its message in error.
bool encode_png(const Raster& raster, std::string& out, std::string& error);

}  // namespace vorlix::picture
