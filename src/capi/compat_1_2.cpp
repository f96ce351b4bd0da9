// The calls as version 1.2 of the library gave them, for the programs
// linked with it: their arguments in the types of then (16-bit sizes,
// 8-bit line numbers and sides), and what they did with them. Each is bound
// to its name in the symbol version VORLIX_1.2 (.symver), beside the call of
// today in VORLIX_1.3; a program built now links today's. The version script
// (libvorlix.map) names them for the package's symbols file and
// scripts/check-abi. Only the shared library holds them: a static link has
// no symbol versions, and takes the calls of the header.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ansi/art_file.h"
#include "ansi/cell_renderer.h"
#include "profile/line_file.h"
#include "profile/profile.h"
#include "vorlix/vorlix.h"

namespace profile = vorlix::profile;
namespace ansi = vorlix::ansi;
using profile::code_of;

// Each NAME_1_2 is exported as NAME@VORLIX_1.2 (its own name stays out of
// the dynamic symbols: the version script lists only NAME).
__asm__(".symver vorlix_get_profile_string_1_2, vorlix_get_profile_string@VORLIX_1.2");
__asm__(".symver vorlix_read_file_line_1_2, vorlix_read_file_line@VORLIX_1.2");
__asm__(".symver vorlix_replace_file_line_1_2, vorlix_replace_file_line@VORLIX_1.2");
__asm__(".symver vorlix_render_ansi_to_buffer_1_2, vorlix_render_ansi_to_buffer@VORLIX_1.2");
__asm__(".symver vorlix_render_ansi_bytes_1_2, vorlix_render_ansi_bytes@VORLIX_1.2");

extern "C" {

VORLIX_API uint8_t vorlix_get_profile_string_1_2(const char* profile_path, const char* section,
                                                 const char* key, char* value, int16_t size) {
  return code_of(profile::get_profile_string(profile_path, section, key, value, size));
}

VORLIX_API uint8_t vorlix_read_file_line_1_2(const char* path, uint8_t skip, char* line,
                                             int16_t size) {
  return code_of(profile::read_file_line(path, skip, line, size));
}

// A line number above 11 rewrites the file with no line changed, and gives 0.
VORLIX_API uint8_t vorlix_replace_file_line_1_2(const char* path, uint8_t line_number,
                                                const char* text, const char* temp_path) {
  return code_of(profile::replace_file_line(path, line_number, text, temp_path));
}

// cells must hold 2 * width * height bytes: 1.2 had no size to check.
VORLIX_API uint8_t vorlix_render_ansi_to_buffer_1_2(const char* path, uint8_t* cells, uint8_t width,
                                                    uint8_t height) {
  return ansi::render_ansi_to_buffer(path, cells, width, height);
}

VORLIX_API uint8_t vorlix_render_ansi_bytes_1_2(const uint8_t* bytes, size_t length, uint8_t* cells,
                                                size_t cells_size, uint8_t width, uint8_t height) {
  if (bytes == nullptr && length > 0) return ansi::kArtCannotOpen;
  if (cells == nullptr) cells_size = 0;
  return ansi::render_ansi_bytes(std::span(bytes, length), std::span(cells, cells_size), width,
                                 height);
}

}  // extern "C"
