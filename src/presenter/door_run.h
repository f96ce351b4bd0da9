// The state of one run and its phases (internal to the presenter). The run
// decides nothing about the call: it applies the call's plan in the order
// of its phases, and shows the messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "presenter/both_screens.h"
#include "presenter/door.h"
#include "rules/call_plan.h"
#include "rules/config_layout.h"

namespace vorlix::presenter {

class DoorRun {
 public:
  DoorRun(int argc, const char* const* argv, const Seams& seams, const RunObserver& observer,
          RunReport& report)
      : argc_(argc),
        argv_(argv),
        seams_(seams),
        observer_(observer),
        report_(report),
        console_(seams.console),
        screens_(seams.console, observer.message_shown) {}

  int run();

 private:
  // Start-up (startup.cpp).
  // The configuration's path and the reading every fetch goes through.
  void open_configuration();
  // The plan handed to the run, or one made now.
  const rules::CallPlan& take_plan();
  bool check_integrity();
  void show_help();
  int text_shown(std::string_view ending);
  void show_version();
  bool configuration_exists();
  // The parameter message for the first required [MAIN] value the plan
  // found missing.
  bool main_values_found();

  // Fetches one configuration value of a [STRING_n] section into value, as
  // the key's row says (read into key.size bytes, cut to key.size - 1);
  // name is the key's whole name where the row is a numbered one
  // (FGCOLOR_2). The buffer is emptied first. A value that is missing, or a
  // configuration that cannot be read, is reported with the parameter
  // message: then the result is false and the run must end.
  [[nodiscard]] bool get_config_value(const char* section, const rules::config::ConfigKey& key,
                                      const char* name, rules::config::ValueBuffer& value);
  [[nodiscard]] bool get_config_value(const char* section, const rules::config::ConfigKey& key,
                                      rules::config::ValueBuffer& value) {
    return get_config_value(section, key, key.name, value);
  }
  // The parameter message for key (its name as the message shows it) in
  // section; unreadable: the configuration could not be read at all.
  void parameter_not_found(std::string_view section, std::string_view key, bool unreadable);

  // Shows a failure on the local console in the operator message style,
  // pauses, and closes the remote line when asked. Every message of the run
  // comes through here. What is pending for the caller is flushed first;
  // when that finds the line gone, the run ends without the message.
  void operator_message(const OperatorMessage& message, std::uint16_t pause_ms, bool close_streams);
  // Every pause of the run: both screens flushed, then the wait. False
  // (nothing waited) when the flush found the caller's line gone.
  [[nodiscard]] bool pause(std::uint16_t ms);
  // Both screens flushed (BothScreens::flush). False when the caller's line
  // is gone: the end is noted, and the run must end at once, writing
  // nothing more.
  [[nodiscard]] bool flush();
  // A message's pause, left out when nothing shows the message (the
  // operator's screen is silent: the caller is on standard output).
  void message_pause(std::uint16_t ms);
  void close_all();
  // What ended the run, for the report.
  void note_end(std::string_view ending, std::string detail = {});
  void report_changed();

  // Door checks (door_checks.cpp).
  bool door_checks();
  bool open_remote_line(const rules::LineChoice& choice);
  // The report's name for the caller's character set on the open line.
  void report_charset(const doorlink::LineTarget& target);

  // Presentation and closing (presentation.cpp).
  bool present();
  bool present_string(int number);
  // The carrier test, after both screens are flushed (skipped in local
  // mode); false when the run must end: the carrier is lost (its message
  // shown) or the line is gone.
  bool watch_carrier();
  void carrier_lost();
  int close_down();
  // The exit code of a run that ended early: the line gone, or a message.
  [[nodiscard]] int failure_code() const;
  // Local mode: the line is the null device, with no carrier to watch.
  [[nodiscard]] bool local() const { return plan_->line && plan_->line->local; }

  int argc_;
  const char* const* argv_;
  const Seams& seams_;
  const RunObserver& observer_;
  RunReport& report_;
  console::Console& console_;
  BothScreens screens_;
  // Every fetch of the configuration goes through this reading (of the
  // file the run takes, its path()): the seams', or own_configuration_.
  const profile::CachedProfile* configuration_ = nullptr;
  std::optional<profile::CachedProfile> own_configuration_;
  // The plan the run applies: the seams', or own_plan_.
  const rules::CallPlan* plan_ = nullptr;
  std::optional<rules::CallPlan> own_plan_;
  std::unique_ptr<doorlink::RemoteLine> line_;
  bool line_failed_ = false;  // the caller's line failed for good: the run ended there
};

}  // namespace vorlix::presenter
