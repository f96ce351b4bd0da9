/* Every call of <vorlix/vorlix.h> from strict C11 (the build gives
 * -std=c11 -Wall -Wextra -pedantic -Wconversion -Werror): the header must
 * compile as C, and each call give from C what its page says, in a
 * temporary folder of its own: sizes, line numbers and sides in the C types
 * a program holds them in, and those the calls cannot take refused by name
 * rather than wrapped. Exit status 0 when all is well, 1 with the failures
 * told.
 *
 *   c11_calls
 */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vorlix/vorlix.h>

static int failures = 0;

#define CHECK(condition)                                                         \
  do {                                                                           \
    if (!(condition)) {                                                          \
      fprintf(stderr, "c11_calls: line %d: FAILED: %s\n", __LINE__, #condition); \
      ++failures;                                                                \
    }                                                                            \
  } while (0)

static char folder[] = "/tmp/vorlix-c11-XXXXXX";

static const char* in_folder(char* path, size_t size, const char* name) {
  snprintf(path, size, "%s/%s", folder, name);
  return path;
}

static void profiles(void) {
  char profile[256];
  char temporary[256];
  char value[16];
  in_folder(profile, sizeof profile, "door.ctl");
  in_folder(temporary, sizeof temporary, "door.tmp");

  CHECK(vorlix_write_profile_string(profile, "MAIN", "STRINGANZ", "5", NULL) == VORLIX_OK);
  CHECK(vorlix_write_profile_string(profile, "MAIN", "DELAY", "80", temporary) == VORLIX_OK);
  CHECK(access(temporary, F_OK) != 0);
  CHECK(vorlix_write_profile_string(profile, "MAIN", "A=B", "x", NULL) == VORLIX_CANNOT_WRITE);

  memset(value, 'x', sizeof value);
  CHECK(vorlix_get_profile_string(profile, "main", "stringanz", value, sizeof value) == VORLIX_OK);
  CHECK(strcmp(value, "5") == 0 && value[sizeof value - 1] == '\0');
  CHECK(vorlix_get_profile_string(profile, "MAIN", "DELAY", value, 2) == VORLIX_OK);
  CHECK(strcmp(value, "8") == 0);
  CHECK(vorlix_get_profile_string(profile, "MAIN", "NOPE", NULL, 0) == VORLIX_NOT_FOUND);
  CHECK(vorlix_get_profile_string(folder, "MAIN", "DELAY", value, sizeof value) ==
        VORLIX_CANNOT_READ);

  /* A size of 40000 bytes is out of range, not a negative 16-bit one. */
  {
    size_t size = 40000;
    char* large = malloc(size);
    CHECK(large != NULL);
    if (large != NULL) {
      memset(large, 'x', size);
      CHECK(vorlix_get_profile_string(profile, "MAIN", "STRINGANZ", large, size) ==
            VORLIX_OUT_OF_RANGE);
      CHECK(large[0] == 'x');
      CHECK(vorlix_get_profile_string(profile, "MAIN", "STRINGANZ", large, VORLIX_SIZE_MAX) ==
            VORLIX_OK);
      CHECK(strcmp(large, "5") == 0 && large[VORLIX_SIZE_MAX - 1] == '\0');
      CHECK(vorlix_get_profile_string(profile, "MAIN", "STRINGANZ", NULL, size) == VORLIX_OK);
      free(large);
    }
  }

  CHECK(vorlix_profile_section_exists(profile, "MAIN") == VORLIX_SECTION_PRESENT);
  CHECK(vorlix_profile_section_exists(profile, "OTHER") == VORLIX_SECTION_ABSENT);
  CHECK(vorlix_profile_section_exists(NULL, "MAIN") == VORLIX_SECTION_UNREADABLE);

  CHECK(vorlix_delete_profile_key(profile, "MAIN", "DELAY", NULL) == VORLIX_OK);
  CHECK(vorlix_get_profile_string(profile, "MAIN", "DELAY", NULL, 0) == VORLIX_NOT_FOUND);
}

static void line_files(void) {
  char path[256];
  char line[8];
  in_folder(path, sizeof path, "DORINFO1.DEF");
  CHECK(vorlix_read_file_line(path, 0, line, sizeof line) == VORLIX_CANNOT_READ);
  CHECK(vorlix_replace_file_line(path, 3, "COM1", NULL) == VORLIX_CANNOT_READ);
  FILE* file = fopen(path, "w");
  CHECK(file != NULL);
  if (file == NULL) return;
  fputs("BBS\r\nSYSOP\r\n", file);
  fclose(file);
  CHECK(vorlix_replace_file_line(path, 3, "COM1", NULL) == VORLIX_OK);
  CHECK(vorlix_replace_file_line(path, 3, "a\nb", NULL) == VORLIX_LINE_NOT_WRITTEN);
  CHECK(vorlix_read_file_line(path, 3, line, sizeof line) == VORLIX_OK);
  CHECK(strcmp(line, "COM1") == 0);
  CHECK(vorlix_read_file_line(path, 2, line, sizeof line) == VORLIX_OK);
  CHECK(strcmp(line, "") == 0);
  CHECK(vorlix_read_file_line(path, 1, line, 4) == VORLIX_OK);
  CHECK(strcmp(line, "SYS") == 0);
  CHECK(vorlix_read_file_line(path, 4, line, sizeof line) == VORLIX_NO_SUCH_LINE);

  /* Only lines 0 to 11 are replaced: 12 and 300 are refused, the file left
   * as it was; a size of 40000 is out of range. */
  CHECK(vorlix_replace_file_line(path, 12, "X", NULL) == VORLIX_OUT_OF_RANGE);
  CHECK(vorlix_replace_file_line(path, 300, "X", NULL) == VORLIX_OUT_OF_RANGE);
  CHECK(vorlix_read_file_line(path, 3, line, sizeof line) == VORLIX_OK &&
        strcmp(line, "COM1") == 0);
  CHECK(vorlix_read_file_line(path, 4, line, sizeof line) == VORLIX_NO_SUCH_LINE);
  CHECK(vorlix_read_file_line(path, 0, line, (size_t)40000) == VORLIX_OUT_OF_RANGE);

  /* Line 300 of a longer file is line 300, not line 44. */
  file = fopen(path, "w");
  CHECK(file != NULL);
  if (file == NULL) return;
  for (unsigned n = 0; n <= 300; ++n) fprintf(file, "%u\r\n", n);
  fclose(file);
  unsigned far = 300;
  CHECK(vorlix_read_file_line(path, far, line, sizeof line) == VORLIX_OK);
  CHECK(strcmp(line, "300") == 0);
  CHECK(vorlix_read_file_line(path, far + 1, line, sizeof line) == VORLIX_NO_SUCH_LINE);
}

static void art(void) {
  static const uint8_t bytes[] = "\x1b[1;31mA\x1b[2;2HB";
  uint8_t cells[2 * 3 * 2];
  char path[256];
  CHECK(vorlix_render_ansi_bytes(bytes, sizeof bytes - 1, cells, sizeof cells, 3, 2) ==
        VORLIX_ART_DONE);
  CHECK(cells[0] == 'A' && cells[1] == 0x0C); /* light red on black */
  CHECK(cells[2 * (3 + 1)] == 'B' && cells[2 * (3 + 1) + 1] == 0x0C);
  CHECK(cells[2] == ' ' && cells[3] == 0x07);
  CHECK(vorlix_render_ansi_bytes(bytes, sizeof bytes - 1, cells, sizeof cells - 1, 3, 2) ==
        VORLIX_ART_BAD_SIZE);
  /* A side of 259 is refused, not taken as 3. */
  CHECK(vorlix_render_ansi_bytes(bytes, sizeof bytes - 1, cells, sizeof cells, 259, 2) ==
        VORLIX_ART_BAD_SIZE);
  CHECK(vorlix_render_ansi_to_buffer(in_folder(path, sizeof path, "none.ans"), cells, sizeof cells,
                                     3, 2) == VORLIX_ART_CANNOT_OPEN);
  CHECK(vorlix_render_ansi_to_buffer(path, cells, sizeof cells, 0, 2) == VORLIX_ART_BAD_SIZE);
  CHECK(vorlix_render_ansi_to_buffer(path, cells, sizeof cells, 3, 258) == VORLIX_ART_BAD_SIZE);
  CHECK(vorlix_render_ansi_to_buffer(path, cells, sizeof cells - 1, 3, 2) == VORLIX_ART_BAD_SIZE);

  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file == NULL) return;
  fwrite(bytes, 1, sizeof bytes - 1, file);
  fclose(file);
  memset(cells, 0, sizeof cells);
  CHECK(vorlix_render_ansi_to_buffer(path, cells, sizeof cells, 3, 2) == VORLIX_ART_DONE);
  CHECK(cells[0] == 'A' && cells[1] == 0x0C);
  unsigned height = 0;
  CHECK(vorlix_ansi_file_height(path, 3, &height) == VORLIX_ART_DONE && height == 2);
  CHECK(vorlix_ansi_file_height(path, 256, &height) == VORLIX_ART_BAD_SIZE);

  /* Played onto a file, the glyphs come as text: "A" and "B" in UTF-8. */
  char out[256];
  int fd = open(in_folder(out, sizeof out, "played.txt"), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CHECK(fd >= 0);
  CHECK(vorlix_play_ansi_file(path, fd) == VORLIX_ART_DONE);
  close(fd);
  CHECK(vorlix_play_ansi_file(path, -1) == VORLIX_ART_BAD_TERMINAL);
  char text[8] = "";
  file = fopen(out, "r");
  CHECK(file != NULL);
  if (file == NULL) return;
  CHECK(fgets(text, sizeof text, file) != NULL && strcmp(text, "AB") == 0);
  fclose(file);
}

static void clean_up(void) {
  static const char* const names[] = {"door.ctl", "DORINFO1.DEF", "none.ans", "played.txt"};
  char path[256];
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    unlink(in_folder(path, sizeof path, names[i]));
  rmdir(folder);
}

int main(void) {
  if (mkdtemp(folder) == NULL) {
    perror("c11_calls: mkdtemp");
    return 1;
  }
  CHECK(strcmp(vorlix_version(), VORLIX_PROJECT_VERSION) == 0);
  CHECK(strcmp(VORLIX_VERSION_STRING, vorlix_version()) == 0);
  {
    char numbers[32];
    snprintf(numbers, sizeof numbers, "%d.%d.%d", VORLIX_VERSION_MAJOR, VORLIX_VERSION_MINOR,
             VORLIX_VERSION_PATCH);
    CHECK(strcmp(numbers, VORLIX_VERSION_STRING) == 0);
  }
  CHECK(strcmp(vorlix_result_string("vorlix_read_file_line", VORLIX_NO_SUCH_LINE),
               "the file ends before that line") == 0);
  CHECK(strcmp(vorlix_result_string("vorlix_replace_file_line", VORLIX_LINE_NOT_WRITTEN),
               "the file cannot be written") == 0);
  profiles();
  line_files();
  art();
  clean_up();
  if (failures > 0) fprintf(stderr, "c11_calls: %d failures\n", failures);
  return failures > 0 ? 1 : 0;
}
