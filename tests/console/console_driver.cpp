// console-driver [--keep] SCRIPT MODEL
//
// Runs a console script (see console_script.h) on the local console of this
// process, so on the real terminal of standard output (or in the plain-text
// form when that is no terminal), then writes the model's screen to MODEL.
// The program then ends as any program with a local console does, which
// leaves the terminal usable; with --keep it ends at once after a flush, so
// the terminal keeps exactly the model's state (a hidden cursor stays
// hidden). Exit code 0, or 2 with a message on standard error for a bad
// script or an unwritable MODEL.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/local_console.h"
#include "console_script.h"

int main(int argc, char** argv) {
  const bool keep = argc == 4 && std::string_view(argv[1]) == "--keep";
  if (keep) ++argv;
  if (argc != (keep ? 4 : 3)) {
    std::fprintf(stderr, "usage: console-driver [--keep] SCRIPT MODEL\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "console-driver: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string script;
  char block[4096];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    script.append(block, static_cast<std::size_t>(in.gcount()));

  vorlix::console::LocalConsole local(1, 0);
  const std::string error = vorlix::testing::run_script(local.console(), script);
  local.console().flush();
  if (!error.empty()) {
    std::fprintf(stderr, "console-driver: %s\n", error.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << vorlix::testing::screen_to_text(local.console().screen());
  if (!out.flush()) {
    std::fprintf(stderr, "console-driver: cannot write %s\n", argv[2]);
    return 2;
  }
  if (keep) std::_Exit(0);  // no destructors: the console is not finished
  return 0;
}
