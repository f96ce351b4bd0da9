// Start-up: the integrity check, the help screen, the configuration and its
// [MAIN] values, and the operator message style every failure uses.

#include <cstring>
#include <string>

#include "console/attribute.h"
#include "presenter/door_run.h"
#include "presenter/exit_codes.h"
#include "presenter/log_text.h"
#include "presenter/messages.h"
#include "rules/options.h"
#include "rules/paths.h"

namespace vorlix::presenter {

namespace {
constexpr std::string_view kVersionLine = "vorlix (Vorlix) " VORLIX_VERSION;
}  // namespace

int run_door(int argc, const char* const* argv, Platform& platform) {
  DoorRun run(argc, argv, platform);
  return run.run();
}

int DoorRun::run() {
  command_ = rules::parse_command_line(argc_, argv_);
  if (!check_integrity()) return kExitFailure;
  if (has_option("/?") || command_.help) {
    show_help();
    return text_shown("help shown");
  }
  if (command_.version) {
    show_version();
    return text_shown("version shown");
  }
  // From here on a caller's line that fails for good ends the run at once
  // (flush()).
  if (!locate_configuration() || !read_main_values() || !door_checks() || !present())
    return failure_code();
  return close_down();
}

int DoorRun::failure_code() const {
  return line_failed_ ? kExitCriticalError : kExitFailure;
}

bool DoorRun::has_option(const char* option) const {
  return rules::find_option(static_cast<int>(command_.options.size()), command_.options.data(),
                            option, nullptr, 0) == 1;
}

void DoorRun::note_end(std::string_view ending, std::string detail) {
  platform_.report.ending = std::string(ending);
  platform_.report.detail = std::move(detail);
}

void DoorRun::report_changed() {
  if (platform_.report_changed) platform_.report_changed(platform_.report);
}

bool DoorRun::check_integrity() {
  if (!platform_.program_intact || platform_.program_intact()) return true;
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

bool DoorRun::locate_configuration() {
  config_path_ = !platform_.config_path.empty()
                     ? platform_.config_path
                     : rules::configuration_path(argc_ > 0 ? argv_[0] : "");
  // DOS names have no case: glow.ctl serves glow.
  config_path_ = rules::file_of_any_case(config_path_);
  platform_.report.config_path = config_path_;
  report_changed();
  if (platform_.configuration != nullptr && platform_.configuration->path() == config_path_)
    configuration_ = platform_.configuration;
  else
    configuration_ = &own_configuration_.emplace(config_path_);
  if (rules::is_regular_file(config_path_)) return true;
  note_end("configuration not found", config_path_);
  operator_message({text::kConfigNotFound.view(), {}, {}, false}, kMessagePauseMs, false);
  return false;
}

bool DoorRun::read_main_values() {
  using namespace rules::config;
  // A door information file named on the command line stands in for
  // DOORINFO, which may then be absent.
  const bool doorinfo_required = !command_.dropfile.has_value();
  if (!get_config_value(kMainSection, kStringanzKey, stringanz_, true) ||
      !get_config_value(kMainSection, kDoorinfoKey, doorinfo_, doorinfo_required) ||
      !get_config_value(kMainSection, kFiletocheckKey, filetocheck_, false) ||
      !get_config_value(kMainSection, kStartclsKey, startcls_, false) ||
      !get_config_value(kMainSection, kCharsetKey, charset_, false))
    return false;
  // A host may write the door file's name in any case, as on DOS.
  door_file_ = rules::file_of_any_case(command_.dropfile ? *command_.dropfile
                                                         : std::string(doorinfo_.data()));
  return true;
}

bool DoorRun::get_config_value(const char* section, const char* key, char* buffer,
                               std::int16_t size, bool required) {
  buffer[0] = '\0';
  using profile::LookupResult;
  const LookupResult result = configuration_->get_string(section, key, buffer, size);
  if (result != LookupResult::kFound && required) {
    note_end(
        "parameter not found",
        join({"[", section, "] ", key,
              result == LookupResult::kCannotRead ? " (the configuration cannot be read)" : ""}));
    operator_message({text::kParameterBefore.view(), key, text::kParameterAfter.view(), false},
                     kMessagePauseMs, true);
    return false;
  }
  return true;
}

void DoorRun::operator_message(const OperatorMessage& message, std::uint16_t pause_ms,
                               bool close_streams) {
  if (flush()) {
    screens_.message(message);
    message_pause(pause_ms);
  }
  if (close_streams || line_failed_) close_all();
}

bool DoorRun::flush() {
  if (screens_.flush()) return true;
  line_failed_ = true;
  note_end("the caller's line failed", std::strerror(line_->error()));
  return false;
}

void DoorRun::message_pause(std::uint16_t ms) {
  if (!platform_.messages_shown || platform_.messages_shown())
    console_.pause(ms);
  else
    console_.flush();
}

void DoorRun::close_all() {
  screens_.attach(nullptr);
  if (line_) (void)line_->close();
  line_.reset();
}

}  // namespace vorlix::presenter
