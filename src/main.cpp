// The door program: the presenter on the real terminal, clock and line, and
// the one way every run ends.
//
// However a run ends, the same record (common/shutdown.h) puts back what
// the door changed: the caller line's settings and the operator terminal's
// colours, cursor and settings. Then one line goes to the system log. A
// complete run, an operator message and a caller's line that failed for good
// all return from run_door; a signal ends the door from its handler, which
// does the same with async-signal-safe calls only. Nothing here is kept at
// namespace scope: the handlers reach what they need through the record.

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "common/handles.h"
#include "common/path_names.h"
#include "common/shutdown.h"
#include "common/system_log.h"
#include "console/local_console.h"
#include "integrity/integrity.h"
#include "presenter/door.h"
#include "presenter/exit_codes.h"
#include "presenter/log_text.h"
#include "profile/profile_cache.h"
#include "rules/call_plan.h"
#include "rules/options.h"
#include "rules/paths.h"

namespace {

vorlix::LogSeverity severity_of(int code) {
  if (code == vorlix::presenter::kExitComplete) return vorlix::LogSeverity::info;
  if (code == vorlix::presenter::kExitFailure) return vorlix::LogSeverity::notice;
  return vorlix::LogSeverity::error;
}

// The end of every run that does not end by a signal: the operator's screen
// finished (its last cells drawn, then its colours and cursor given back),
// the record's restorations, the log line.
void end_run(vorlix::console::LocalConsole& local, const vorlix::presenter::Platform& platform,
             int code) {
  local.console().finish();
  vorlix::shutdown::operator_terminal(vorlix::os::kNoHandle);  // finish() gave it back already
  vorlix::shutdown::restore();
  // A signal that came meanwhile and took the log line for its own end
  // leaves this one out: one line a run.
  if (vorlix::shutdown::take_log_line())
    (void)vorlix::log_line(severity_of(code), vorlix::presenter::log_text(platform.report, code));
}

}  // namespace

int main(int argc, char** argv) {
  // A broken line must come back as an error from its write, not kill us.
  vorlix::ignore_broken_pipes();
  vorlix::shutdown::install_signal_handlers();
  vorlix::base::reduce_timer_slack();

  const std::string program = vorlix::rules::resolve_program_path(argc > 0 ? argv[0] : "");
  const std::string_view ident = vorlix::base_name(
      argc > 0 && argv[0] != nullptr ? std::string_view(argv[0]) : std::string_view(program));
  vorlix::set_log_identity(ident.empty() ? std::string_view("vorlix") : ident,
                           vorlix::rules::configuration_path(program));
  std::vector<const char*> args(argv, argv + argc);
  if (args.empty()) args.push_back(nullptr);
  args[0] = program.c_str();
  const int nargs = static_cast<int>(args.size());

  // Whether standard output is the caller's line must be known before the
  // first byte goes to it (or is read from standard input): then the
  // operator's screen is never written at all. So the call is planned here,
  // and the run applies this very plan, read through the reading of the
  // configuration that it then goes on with.
  const vorlix::profile::CachedProfile configuration(
      vorlix::rules::file_of_any_case(vorlix::rules::configuration_path(program)));
  const vorlix::rules::CallPlan plan = [&] {
    // The plan's lookups share one check of the file, as a colour step's
    // do: the plan is the one decision of the call, made at once.
    const vorlix::profile::CachedProfile::Batch batch(configuration);
    return vorlix::rules::plan_call(vorlix::rules::parse_command_line(nargs, args.data()),
                                    configuration, vorlix::rules::process_environment());
  }();
  const bool caller_on_stdout =
      plan.line && plan.line->target &&
      vorlix::doorlink::is_same_file_as(*plan.line->target, vorlix::standard_output());

  // The operator's terminal never holds the run (a Ctrl-S, a terminal
  // nobody reads): what it cannot take is drawn again once it can.
  vorlix::console::LocalConsole local(vorlix::standard_output(), vorlix::standard_input(),
                                      caller_on_stdout, vorlix::console::Flow::never_wait);

  vorlix::presenter::Platform platform{local.console()};
  // The name found in any case: the run starts from it and does not search
  // the folder for it again.
  platform.config_path = configuration.path();
  platform.configuration = &configuration;
  platform.plan = &plan;
  platform.program_intact = [&platform] {
    using vorlix::integrity::Integrity;
    const Integrity integrity =
        vorlix::integrity::check_program_file(vorlix::integrity::own_program_file());
    if (integrity != Integrity::unreadable) return integrity == Integrity::intact;
    // A door that may be run but not read (installed 0711 for other users,
    // a /proc without the image) cannot be checked; that is no sign of a
    // change, and the run goes on with the log line saying so.
    platform.report.note = std::string("integrity not checked: the program file cannot be read (") +
                           std::strerror(errno) + ")";
    return true;
  };
  platform.line_opened = [&local](vorlix::doorlink::RemoteLine& line) {
    // A caller on standard output must never receive the operator's
    // screen, even where the device's name did not tell before the line
    // was open.
    if (!local.silent() && line.is_device_of(local.out_fd())) local.silence();
  };
  // A silent operator's screen shows no message: its pause is left out.
  platform.messages_shown = [&local] { return !local.silent(); };
  platform.report_changed = [](const vorlix::presenter::RunReport& report) {
    vorlix::shutdown::set_log_context(vorlix::presenter::log_context(report));
  };

  const int code = vorlix::presenter::run_door(nargs, args.data(), platform);
  end_run(local, platform, code);
  return code;
}
