// The state of one run and its phases (internal to the presenter).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ansi/display_codes.h"
#include "presenter/caller_line.h"
#include "presenter/config_layout.h"
#include "presenter/door.h"
#include "presenter/door_rules.h"
#include "presenter/options.h"

namespace vorlix::presenter {

class DoorRun {
 public:
  DoorRun(int argc, const char* const* argv, Platform& platform)
      : argc_(argc), argv_(argv), platform_(platform), console_(platform.console) {}

  int run();

 private:
  // Start-up (startup.cpp).
  bool check_integrity();
  void show_help();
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
  // pauses, and closes the remote line when asked.
  void operator_message(std::string_view before, std::string_view inserted, std::string_view after,
                        std::uint16_t pause_ms, bool close_streams);
  // A message's pause, left out when nothing shows the message.
  void message_pause(std::uint16_t ms);
  void close_all();
  // What ended the run, for the report.
  void note_end(std::string_view ending, std::string detail = {});
  void report_changed();
  [[nodiscard]] bool has_option(const char* option) const;

  // Door checks (door_checks.cpp).
  bool door_checks();
  bool open_remote_line(const LineChoice& choice);
  // The caller's character set on the open line, from --charset or CHARSET.
  void choose_charset(const doorlink::LineTarget& target);

  // Presentation and closing (presentation.cpp).
  bool present();
  bool present_string(int number);
  bool carrier_present();
  void carrier_lost();
  int close_down();
  int apply(std::string_view display_code);
  // Every pause of the presentation. With a caller on line it watches the
  // line: a hang-up ends it at once, and the carrier test after it tells.
  void pause(std::uint16_t ms);
  [[nodiscard]] bool local_mode() const { return std::string_view(port_.data()) == kLocalPort; }

  int argc_;
  const char* const* argv_;
  Platform& platform_;
  console::Console& console_;
  doorlink::CriticalErrorHandler critical_error_handler_ = nullptr;
  CommandLine command_;
  std::string config_path_;
  std::string door_file_;  // DOORINFO, or the -D of the command line
  std::unique_ptr<doorlink::RemoteLine> line_;

  std::array<char, config::kStringanzSize> stringanz_{};
  std::array<char, config::kDoorinfoSize> doorinfo_{};
  std::array<char, config::kFiletocheckSize> filetocheck_{};
  std::array<char, config::kStartclsSize> startcls_{};
  std::array<char, config::kCharsetSize> charset_{};
  // The port name after the port choice ("NUL" in local mode), handed to
  // the display codes; its last character is the carrier test's digit.
  std::array<char, config::kDoorLineSize> port_{};
};

}  // namespace vorlix::presenter
