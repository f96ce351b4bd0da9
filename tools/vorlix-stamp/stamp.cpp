// vorlix-stamp PROGRAM: writes (or renews) the integrity stamp that the
// door carries and checks at start-up: in its stamp note for an ELF
// program, in its stamp section for a PE one (a Windows .exe), told apart
// by the file's first bytes.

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
      std::fprintf(
          stderr,
          "vorlix-stamp: %s: neither an ELF program of this machine with a stamp note nor a PE "
          "program with a stamp section\n",
          argv[1]);
    else
      std::fprintf(stderr, "vorlix-stamp: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
