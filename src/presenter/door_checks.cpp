// The door checks: what the door information file says about the call, the
// file to check, the choice of port and the opening of the remote line.

#include <cstring>

#include "presenter/config_layout.h"
#include "presenter/door_rules.h"
#include "presenter/door_run.h"
#include "presenter/file_check.h"
#include "presenter/messages.h"
#include "presenter/numbers.h"
#include "presenter/options.h"
#include "presenter/paths.h"
#include "presenter/ports.h"
#include "profile/line_file.h"

namespace vorlix::presenter {

namespace {

constexpr std::uint16_t kMessagePauseMs = 1000;
constexpr std::uint16_t kGraphicsMessagePauseMs = 2000;

}  // namespace

bool DoorRun::door_checks() {
  // A host may write the door file's name in any case, as on DOS.
  const std::string doorinfo = file_of_any_case(doorinfo_.data());
  (void)profile::read_file_line(doorinfo.c_str(), config::kPortLine, port_.data(), port_.size());
  (void)profile::read_file_line(doorinfo.c_str(), config::kGraphicsLine, graphics_.data(),
                                graphics_.size());

  if (!graphics_mode_accepted(to_int16(graphics_.data()))) {
    operator_message(text::kGraphicsMode.view(), {}, {}, kGraphicsMessagePauseMs, false);
    return false;
  }

  if (filetocheck_[0] != '\0' && !file_to_check_found(filetocheck_.data())) {
    operator_message(text::kFileToCheck.view(), {}, {}, kMessagePauseMs, false);
    return false;
  }

  const std::string_view port =
      chosen_port(port_.data(), find_option(argc_, argv_, "/L", nullptr) == 1);
  if (port == kLocalPort) std::memcpy(port_.data(), kLocalPort.data(), kLocalPort.size() + 1);

  if (!open_remote_line()) {
    operator_message(text::kPortBefore.view(), port_.data(), text::kPortAfter.view(),
                     kMessagePauseMs, false);
    return false;
  }

  if (clears_at_start(startcls_.data())) (void)apply("CLS");
  return true;
}

bool DoorRun::open_remote_line() {
  const auto path = port_device_path(config_path_, port_.data());
  if (!path) return false;
  auto device = platform_.open_device(*path);
  if (!device) return false;
  line_ = std::make_unique<doorlink::RemoteLine>(std::move(device), critical_error_handler_);
  if (platform_.line_opened) platform_.line_opened(*line_);
  return true;
}

}  // namespace vorlix::presenter
