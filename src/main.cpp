// The door program: the presenter on the real terminal, clock and line, and
// the one way every run ends.
//
// However a run ends, the same record (common/shutdown.h) puts back what
// the door changed: the caller line's settings and the operator terminal's
// colours, cursor and settings. Then one line goes to the system log. A
// complete run or an operator message returns from run_door; the
// critical-error end comes from inside a write to the caller; a signal ends
// the door from its handler, which does the same with async-signal-safe
// calls only.

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/shutdown.h"
#include "common/system_log.h"
#include "console/clock.h"
#include "console/local_console.h"
#include "presenter/caller_line.h"
#include "presenter/door.h"
#include "presenter/exit_codes.h"
#include "presenter/integrity.h"
#include "presenter/log_text.h"
#include "presenter/paths.h"

namespace {

vorlix::console::LocalConsole* g_local = nullptr;
vorlix::presenter::Platform* g_platform = nullptr;

vorlix::LogSeverity severity_of(int code) {
  if (code == vorlix::presenter::kExitComplete) return vorlix::LogSeverity::info;
  if (code == vorlix::presenter::kExitFailure) return vorlix::LogSeverity::notice;
  return vorlix::LogSeverity::error;
}

// The end of every run that does not end by a signal: the operator's screen
// finished (its last cells drawn, then its colours and cursor given back),
// the record's restorations, the log line.
void end_run(int code) {
  if (g_local != nullptr) g_local->console().finish();
  vorlix::shutdown::operator_terminal(-1);  // finish() gave it back already
  vorlix::shutdown::restore();
  if (g_platform != nullptr)
    (void)vorlix::log_line(severity_of(code),
                           vorlix::presenter::log_text(g_platform->report, code));
}

// The caller's line is gone for good in the middle of a write: end at once,
// with none of the closing steps and no message. The line's settings and
// the operator's terminal are put back all the same.
[[noreturn]] void critical_error_handler(int error) {
  if (g_platform != nullptr) {
    g_platform->report.ending = "the caller's line failed";
    g_platform->report.detail = std::strerror(error);
  }
  end_run(vorlix::presenter::kExitCriticalError);
  _exit(vorlix::presenter::kExitCriticalError);
}

std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // A broken line must come back as an error from write(2), not kill us.
  signal(SIGPIPE, SIG_IGN);
  vorlix::shutdown::install_signal_handlers();
  vorlix::console::reduce_timer_slack();

  const std::string program = vorlix::presenter::resolve_program_path(argc > 0 ? argv[0] : "");
  const std::string_view ident = base_name(
      argc > 0 && argv[0] != nullptr ? std::string_view(argv[0]) : std::string_view(program));
  vorlix::set_log_identity(ident.empty() ? std::string_view("vorlix") : ident);
  std::vector<const char*> args(argv, argv + argc);
  if (args.empty()) args.push_back(nullptr);
  args[0] = program.c_str();
  const int nargs = static_cast<int>(args.size());

  // Whether standard output is the caller's line must be known before the
  // first byte goes to it (or is read from standard input): then the
  // operator's screen is never written at all.
  const auto caller_line = vorlix::presenter::expected_caller_line(
      nargs, args.data(), vorlix::presenter::configuration_path(program));
  const bool caller_on_stdout =
      caller_line && vorlix::doorlink::is_same_file_as(*caller_line, STDOUT_FILENO);

  vorlix::console::LocalConsole local(STDOUT_FILENO, STDIN_FILENO, caller_on_stdout);
  g_local = &local;

  vorlix::presenter::Platform platform{local.console()};
  g_platform = &platform;
  platform.program_intact = [] {
    return vorlix::presenter::check_program_file("/proc/self/exe") ==
           vorlix::presenter::Integrity::intact;
  };
  platform.critical_error_handler = critical_error_handler;
  platform.line_opened = [&local](vorlix::doorlink::RemoteLine& line) {
    // The configuration may have changed since the start: a caller on
    // standard output must still not receive the operator's screen.
    if (!local.silent() && line.is_device_of(local.out_fd())) local.silence();
  };
  // A silent operator's screen shows no message: its pause is left out.
  platform.messages_shown = [&local] { return !local.silent(); };
  platform.report_changed = [](const vorlix::presenter::RunReport& report) {
    vorlix::shutdown::set_log_context(vorlix::presenter::log_context(report));
  };

  const int code = vorlix::presenter::run_door(nargs, args.data(), platform);
  end_run(code);
  g_platform = nullptr;
  g_local = nullptr;
  return code;
}
