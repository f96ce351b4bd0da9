/* A program linked with version 1.2 of the library, as one built before
 * 1.3 still is: each call whose arguments changed in 1.3 is bound to its
 * 1.2 form (NAME@VORLIX_1.2), called with the argument types of then, and
 * must do what it did then; the 1.3 forms beside them do what they do now.
 * Exit status 0 when all is well, 1 with the failures told.
 *
 *   old_node
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vorlix/vorlix.h>

/* The 1.2 header's declarations, under names of this program's own. */
uint8_t get_1_2(const char* profile_path, const char* section, const char* key, char* value,
                int16_t size);
uint8_t read_1_2(const char* path, uint8_t skip, char* line, int16_t size);
uint8_t replace_1_2(const char* path, uint8_t line_number, const char* text, const char* temp_path);
uint8_t render_1_2(const char* path, uint8_t* cells, uint8_t width, uint8_t height);
uint8_t render_bytes_1_2(const uint8_t* bytes, size_t length, uint8_t* cells, size_t cells_size,
                         uint8_t width, uint8_t height);
__asm__(".symver get_1_2, vorlix_get_profile_string@VORLIX_1.2");
__asm__(".symver read_1_2, vorlix_read_file_line@VORLIX_1.2");
__asm__(".symver replace_1_2, vorlix_replace_file_line@VORLIX_1.2");
__asm__(".symver render_1_2, vorlix_render_ansi_to_buffer@VORLIX_1.2");
__asm__(".symver render_bytes_1_2, vorlix_render_ansi_bytes@VORLIX_1.2");

static int failures = 0;

#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      fprintf(stderr, "old_node: line %d: FAILED: %s\n", __LINE__, #condition); \
      ++failures;                                                               \
    }                                                                           \
  } while (0)

static char folder[] = "/tmp/vorlix-old-node-XXXXXX";

static int write_text(const char* path, const char* text) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  fputs(text, file);
  return fclose(file) == 0;
}

static int holds(const char* path, const char* text) {
  char bytes[256] = "";
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  size_t n = fread(bytes, 1, sizeof bytes - 1, file);
  fclose(file);
  return n == strlen(text) && memcmp(bytes, text, n) == 0;
}

int main(void) {
  char profile[256];
  char lines[256];
  char art[256];
  char value[16];
  uint8_t cells[2 * 3 * 2];
  static const uint8_t bytes[] = "\x1b[1;31mA";
  if (mkdtemp(folder) == NULL) {
    perror("old_node: mkdtemp");
    return 1;
  }
  snprintf(profile, sizeof profile, "%s/door.ctl", folder);
  snprintf(lines, sizeof lines, "%s/DORINFO1.DEF", folder);
  snprintf(art, sizeof art, "%s/art.ans", folder);
  CHECK(write_text(profile, "[MAIN]\nSTRINGANZ=5\n"));
  CHECK(write_text(lines, "BBS\nSYSOP\n"));
  CHECK(write_text(art, "\x1b[1;31mA\x1b[2;2HB"));

  CHECK(get_1_2(profile, "MAIN", "STRINGANZ", value, (int16_t)sizeof value) == VORLIX_OK);
  CHECK(strcmp(value, "5") == 0);
  CHECK(read_1_2(lines, 1, value, (int16_t)sizeof value) == VORLIX_OK);
  CHECK(strcmp(value, "SYSOP") == 0);

  /* 1.2 rewrote the file for a line above 11, changing no line, and gave
   * 0; 1.3 refuses the line and leaves the file as it is. */
  CHECK(vorlix_replace_file_line(lines, 12, "X", NULL) == VORLIX_OUT_OF_RANGE);
  CHECK(holds(lines, "BBS\nSYSOP\n"));
  CHECK(replace_1_2(lines, 12, "X", NULL) == VORLIX_OK);
  CHECK(holds(lines, "BBS\r\nSYSOP\r\n"));
  CHECK(replace_1_2(lines, 1, "NEW", NULL) == VORLIX_OK);
  CHECK(holds(lines, "BBS\r\nNEW\r\n"));

  memset(cells, 0, sizeof cells);
  CHECK(render_1_2(art, cells, 3, 2) == VORLIX_ART_DONE);
  CHECK(cells[0] == 'A' && cells[1] == 0x0C && cells[2 * (3 + 1)] == 'B');
  CHECK(render_1_2(art, cells, 0, 2) == VORLIX_ART_BAD_SIZE);
  memset(cells, 0, sizeof cells);
  CHECK(render_bytes_1_2(bytes, sizeof bytes - 1, cells, sizeof cells, 3, 2) == VORLIX_ART_DONE);
  CHECK(cells[0] == 'A' && cells[1] == 0x0C);
  CHECK(render_bytes_1_2(bytes, sizeof bytes - 1, cells, sizeof cells - 1, 3, 2) ==
        VORLIX_ART_BAD_SIZE);

  unlink(profile);
  unlink(lines);
  unlink(art);
  rmdir(folder);
  if (failures > 0) fprintf(stderr, "old_node: %d failures\n", failures);
  return failures > 0 ? 1 : 0;
}
