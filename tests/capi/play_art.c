/* vorlix_play_ansi_file onto the terminal of standard output, as a C
 * program would show art: its exit status is the call's result.
 *
 *   play_art FILE
 */
#include <unistd.h>
#include <vorlix/vorlix.h>

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  return vorlix_play_ansi_file(argv[1], STDOUT_FILENO);
}
