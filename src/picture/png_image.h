// A raster as a PNG image: a 4-bit palette image whose palette is the 16
// PC colours (palette.h), marked as sRGB, unfiltered rows in one zlib
// stream cut into IDAT chunks of at most 64 KiB (PNG, ISO/IEC 15948).
#pragma once

#include <string>

#include "picture/raster.h"

namespace vorlix::picture {

// The PNG file's bytes; false (out empty) when the raster cannot be an
// image (no pixels, or pixels not width * height of them) or zlib fails,
// with the reason in error. A pixel's colour number is taken modulo 16.
bool encode_png(const Raster& raster, std::string& out, std::string& error);

}  // namespace vorlix::picture
