// The state of one run and its phases (internal to the presenter).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "presenter/both_screens.h"
#include "presenter/door.h"
#include "rules/caller_line.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/options.h"

namespace vorlix::presenter {

class DoorRun {
 public:
  DoorRun(int argc, const char* const* argv, Platform& platform)
      : argc_(argc),
        argv_(argv),
        platform_(platform),
        console_(platform.console),
        screens_(platform.console, platform.message_shown) {}

  int run();

 private:
  // Start-up (startup.cpp).
  bool check_integrity();
  void show_help();
  int text_shown(std::string_view ending);
  void show_version();
  bool locate_configuration();
  bool read_main_values();

  // Fetches one configuration value into buffer (size bytes, value cut to
  // size - 1). The buffer is emptied first, so an optional value that is
  // not there reads as empty. A required value that is missing, or a
  // configuration that cannot be read, is reported with the parameter
  // message: then the result is false and the run must end.
  [[nodiscard]] bool get_config_value(const char* section, const char* key, char* buffer,
                                      std::int16_t size, bool required);
  template <std::size_t N>
  [[nodiscard]] bool get_config_value(const char* section, const char* key,
                                      std::array<char, N>& buffer, bool required) {
    return get_config_value(section, key, buffer.data(), static_cast<std::int16_t>(N), required);
  }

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
  [[nodiscard]] bool has_option(const char* option) const;

  // Door checks (door_checks.cpp).
  bool door_checks();
  bool open_remote_line(const rules::LineChoice& choice);
  // The caller's character set on the open line, from --charset or CHARSET.
  void choose_charset(const doorlink::LineTarget& target);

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

  int argc_;
  const char* const* argv_;
  Platform& platform_;
  console::Console& console_;
  BothScreens screens_;
  rules::CommandLine command_;
  std::string config_path_;
  // Every fetch of the configuration goes through this reading: the
  // platform's, or own_configuration_.
  const profile::CachedProfile* configuration_ = nullptr;
  std::optional<profile::CachedProfile> own_configuration_;
  std::string door_file_;  // DOORINFO, or the -D of the command line
  std::unique_ptr<doorlink::RemoteLine> line_;
  bool local_ = false;        // local mode: the line is the null device, no carrier to watch
  bool line_failed_ = false;  // the caller's line failed for good: the run ended there

  std::array<char, rules::config::kStringanzSize> stringanz_{};
  std::array<char, rules::config::kDoorinfoSize> doorinfo_{};
  std::array<char, rules::config::kFiletocheckSize> filetocheck_{};
  std::array<char, rules::config::kStartclsSize> startcls_{};
  std::array<char, rules::config::kCharsetSize> charset_{};
  // The port name after the port choice ("NUL" in local mode); its last
  // character is the carrier test's digit.
  std::array<char, rules::config::kDoorLineSize> port_{};
};

}  // namespace vorlix::presenter
