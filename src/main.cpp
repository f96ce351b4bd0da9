// The door program: the presenter on the real terminal, clock and line.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/clock.h"
#include "console/local_console.h"
#include "presenter/door.h"
#include "presenter/exit_codes.h"
#include "presenter/integrity.h"
#include "presenter/paths.h"

namespace {

vorlix::console::LocalConsole* g_local = nullptr;

// The caller's line is gone for good in the middle of a write: end at once,
// with none of the closing steps and no message. What the operator's
// screen already shows is kept.
[[noreturn]] void critical_error_handler(int /*error*/) {
  if (g_local != nullptr) g_local->console().flush();
  _exit(vorlix::presenter::kExitCriticalError);
}

}  // namespace

int main(int argc, char** argv) {
  // A broken line must come back as an error from write(2), not kill us.
  signal(SIGPIPE, SIG_IGN);
  vorlix::console::reduce_timer_slack();

  vorlix::console::LocalConsole local;
  g_local = &local;

  std::string program = vorlix::presenter::resolve_program_path(argc > 0 ? argv[0] : "");
  std::vector<const char*> args(argv, argv + argc);
  if (args.empty()) args.push_back(nullptr);
  args[0] = program.c_str();

  vorlix::presenter::Platform platform{local.console()};
  platform.program_intact = [] {
    return vorlix::presenter::check_program_file("/proc/self/exe") ==
           vorlix::presenter::Integrity::intact;
  };
  platform.critical_error_handler = critical_error_handler;
  platform.line_opened = [&local](vorlix::doorlink::RemoteLine& line) {
    // A front end that hands us the caller on standard output: the caller
    // must not receive the operator's screen on top of the presentation.
    if (line.is_device_of(local.out_fd())) local.silence();
  };

  const int code = vorlix::presenter::run_door(static_cast<int>(args.size()), args.data(), platform);
  local.console().finish();
  g_local = nullptr;
  return code;
}
