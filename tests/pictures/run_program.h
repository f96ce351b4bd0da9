// Runs a built program as a user types it in a shell: inside a folder,
// standard input from /dev/null, standard output and error kept apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace vorlix::picture_test {

struct Outcome {
  int status = -1;  // -1 when the program did not exit by itself
  std::string out;
  std::string err;
};

// args is a shell word list; program is a path (quoted here).
inline Outcome run_program(const vorlix::testing::TempDir& dir, const std::string& program,
                           const std::string& args) {
  const std::string command = "cd '" + dir.path().string() + "' && '" + program + "' " + args +
                              " < /dev/null > .out 2> .err";
  const int raw = std::system(command.c_str());
  Outcome r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = vorlix::testing::read_file(dir.file(".out"));
  r.err = vorlix::testing::read_file(dir.file(".err"));
  return r;
}

}  // namespace vorlix::picture_test
