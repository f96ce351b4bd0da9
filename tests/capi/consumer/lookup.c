/* A program of another author's, built only against an installed libvorlix
 * (its header, pkg-config file or CMake package): for each SECTION KEY pair
 * it prints the library's result and the value as the door would read it
 * into a buffer of 80 bytes, one line each, then the library's version.
 *
 *   lookup PROFILE SECTION KEY [SECTION KEY ...]
 */
#include <stdio.h>
#include <vorlix/vorlix.h>

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    fprintf(stderr, "usage: lookup PROFILE SECTION KEY [SECTION KEY ...]\n");
    return 64;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    char value[80] = "";
    uint8_t result = vorlix_get_profile_string(argv[1], argv[i], argv[i + 1], value, sizeof value);
    printf("%s %s %u %s\n", argv[i], argv[i + 1], (unsigned)result, value);
  }
  printf("libvorlix %s\n", vorlix_version());
  return 0;
}
