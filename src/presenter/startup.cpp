// Start-up: the configuration's reading and the call's plan, the integrity
// check, the help screen, the configuration and its [MAIN] values, and the
// operator message style every failure uses.

#include <cstring>
#include <string>

#include "console/attribute.h"
#include "presenter/door_run.h"
#include "presenter/exit_codes.h"
#include "presenter/log_text.h"
#include "presenter/messages.h"
#include "rules/call_plan.h"
#include "rules/options.h"
#include "rules/paths.h"

namespace vorlix::presenter {

namespace {
constexpr std::string_view kVersionLine = "vorlix (Vorlix) " VORLIX_VERSION;
}  // namespace

int run_door(int argc, const char* const* argv, const Seams& seams, const RunObserver& observer,
             RunReport& report) {
  DoorRun run(argc, argv, seams, observer, report);
  return run.run();
}

int DoorRun::run() {
  open_configuration();
  const rules::CallPlan& plan = take_plan();
  if (!check_integrity()) return kExitFailure;
  if (plan.action == rules::CallAction::help) {
    show_help();
    return text_shown("help shown");
  }
  if (plan.action == rules::CallAction::version) {
    show_version();
    return text_shown("version shown");
  }
  // From here on a caller's line that fails for good ends the run at once
  // (flush()).
  if (!configuration_exists() || !main_values_found() || !door_checks() || !present())
    return failure_code();
  return close_down();
}

// line_failed_ outranks the step that failed: if the configuration is missing and the message
// about it cannot be sent either, the result is kExitCriticalError.
int DoorRun::failure_code() const {
  return line_failed_ ? kExitCriticalError : kExitFailure;
}

void DoorRun::note_end(std::string_view ending, std::string detail) {
  report_.ending = std::string(ending);
  report_.detail = std::move(detail);
}

void DoorRun::report_changed() {
  if (observer_.report_changed) observer_.report_changed(report_);
}

void DoorRun::open_configuration() {
  const std::string named = !seams_.config_path.empty()
                                ? seams_.config_path
                                : rules::configuration_path(argc_ > 0 ? argv_[0] : "");
  const auto reading_of = [this](const std::string& path) {
    return seams_.configuration != nullptr && seams_.configuration->path() == path;
  };
  // The program's reading is of the name it found in any case already: the
  // folder is not searched for it again.
  if (reading_of(named)) {
    configuration_ = seams_.configuration;
    return;
  }
  // DOS names have no case: glow.ctl serves glow.
  const std::string path = rules::file_of_any_case(named);
  configuration_ = reading_of(path) ? seams_.configuration : &own_configuration_.emplace(path);
}

const rules::CallPlan& DoorRun::take_plan() {
  if (seams_.plan != nullptr)
    plan_ = seams_.plan;
  else
    plan_ = &own_plan_.emplace(rules::plan_call(rules::parse_command_line(argc_, argv_),
                                                *configuration_, seams_.environment));
  return *plan_;
}

bool DoorRun::check_integrity() {
  if (!seams_.program_intact || seams_.program_intact()) return true;
  note_end("program file changed");
  operator_message({text::kProgramAltered.view(), {}, {}, false}, kMessagePauseMs, false);
  return false;
}

void DoorRun::show_help() {
  console_.set_background(console::kBlue);
  console_.set_foreground(console::kWhite);
  console_.plain("\n\n           ");
  console_.print(text::kHelpTitle.view());
  console_.plain("\n\n    ");
  console_.print(text::kHelpNotice.view());
  console_.plain("\n\n\n ");
  console_.print(text::kHelpUsage.view());
  console_.plain("\n\n ");
  console_.print(text::kHelpOptions.view());
  console_.plain("\n\n");
  // The colours are put back so that later output does not carry on in white on blue.
  console_.set_background(console::kBlack);
  console_.set_foreground(console::kLightGray);
}

void DoorRun::show_version() {
  console_.plain(kVersionLine);
  console_.plain("\n");
}

// The help and the version are the whole of such a run: when standard
// output refused them (a full disk), the run failed, as the tools' do.
int DoorRun::text_shown(std::string_view ending) {
  console_.flush();
  if (!console_.output_failed()) {
    note_end(ending);
    return kExitComplete;
  }
  note_end(ending, "standard output cannot be written");
  return kExitOutputError;
}

bool DoorRun::configuration_exists() {
  const std::string& path = configuration_->path();
  report_.config_path = path;
  report_changed();
  if (rules::is_regular_file(path)) return true;
  note_end("configuration not found", path);
  operator_message({text::kConfigNotFound.view(), {}, {}, false}, kMessagePauseMs, false);
  return false;
}

bool DoorRun::main_values_found() {
  if (plan_->missing == nullptr) return true;
  parameter_not_found(rules::config::kMainSection, plan_->missing->name,
                      plan_->value(*plan_->missing).fetched == rules::Fetched::unreadable);
  return false;
}

bool DoorRun::get_config_value(const char* section, const rules::config::ConfigKey& key,
                               const char* name, rules::config::ValueBuffer& value) {
  value[0] = '\0';
  using profile::LookupResult;
  const LookupResult result =
      configuration_->get_string(section, name, value.data(), static_cast<std::int16_t>(key.size));
  if (result != LookupResult::kFound && key.required) {
    parameter_not_found(section, name, result == LookupResult::kCannotRead);
    return false;
  }
  return true;
}

void DoorRun::parameter_not_found(std::string_view section, std::string_view key, bool unreadable) {
  note_end("parameter not found", join({"[", section, "] ", key,
                                        unreadable ? " (the configuration cannot be read)" : ""}));
  operator_message({text::kParameterBefore.view(), key, text::kParameterAfter.view(), false},
                   kMessagePauseMs, true);
}

// Pending output goes out first. If that fails, the message and its pause are skipped and the
// streams are closed even when close_streams is false.
void DoorRun::operator_message(const OperatorMessage& message, std::uint16_t pause_ms,
                               bool close_streams) {
  if (flush()) {
    screens_.message(message);
    message_pause(pause_ms);
  }
  if (close_streams || line_failed_) close_all();
}

// On failure this ending replaces the one noted before it. The error is read here because
// close_all() later destroys line_.
bool DoorRun::flush() {
  if (screens_.flush()) return true;
  line_failed_ = true;
  note_end("the caller's line failed", std::strerror(line_->error()));
  return false;
}

void DoorRun::message_pause(std::uint16_t ms) {
  if (!seams_.messages_shown || seams_.messages_shown())
    console_.pause(ms);
  else
    console_.flush();
}

// The screens are detached before the line is destroyed, so they keep no pointer to it. A second
// call finds line_ empty and closes nothing.
void DoorRun::close_all() {
  screens_.attach(nullptr);
  if (line_) (void)line_->close();
  line_.reset();
}

}  // namespace vorlix::presenter
