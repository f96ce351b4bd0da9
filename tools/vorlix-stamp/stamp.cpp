// vorlix-stamp PROGRAM: writes (or renews) the integrity stamp in the note
// that the door carries, which the door checks at start-up.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "integrity/integrity.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorlix-stamp PROGRAM\n");
    return 64;
  }
  if (!vorlix::integrity::stamp_program_file(argv[1])) {
    if (errno == ENOEXEC)
      std::fprintf(stderr, "vorlix-stamp: %s: no ELF program of this machine with a stamp note\n",
                   argv[1]);
    else
      std::fprintf(stderr, "vorlix-stamp: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
