// The door checks: what the door information file says about the call, the
// file to check, the choice of the caller's line and its opening.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "presenter/caller_line.h"
#include "presenter/config_layout.h"
#include "presenter/door_rules.h"
#include "presenter/door_run.h"
#include "presenter/file_check.h"
#include "presenter/log_text.h"
#include "presenter/messages.h"

namespace vorlix::presenter {

namespace {

// The line's name fitted into the port name buffer, for the display codes
// and the carrier test's digit.
void set_port(std::array<char, config::kDoorLineSize>& port, std::string_view name) {
  const std::size_t n = std::min(name.size(), port.size() - 1);
  std::memcpy(port.data(), name.data(), n);
  port[n] = '\0';
}

}  // namespace

bool DoorRun::door_checks() {
  const CallLines lines = read_call_lines(door_file_.c_str());

  if (!graphics_accepted(lines)) {
    const std::string line_number = std::to_string(kGraphicsLineNumber);
    note_end("graphics mode not supported",
             join({"door file ", printable(door_file_), " line ", line_number, " \"",
                   printable(lines.graphics.data()), "\""}));
    operator_message({text::kGraphicsMode.view(), {}, {}, false}, kGraphicsMessagePauseMs, false);
    return false;
  }

  if (const FileCheck check =
          filetocheck_[0] == '\0' ? FileCheck::kFound : check_file_to_check(filetocheck_.data());
      check != FileCheck::kFound) {
    note_end("file to check not found",
             join({printable(filetocheck_.data()),
                   check == FileCheck::kCutShort ? " (the walk stopped at its step limit)" : ""}));
    operator_message({text::kFileToCheck.view(), {}, {}, false}, kMessagePauseMs, false);
    return false;
  }

  const LineChoice choice = choose_line(lines, has_option("/L"), *configuration_);
  local_ = choice.local;
  set_port(port_, choice.local ? kLocalPort : std::string_view(choice.name));
  platform_.report.line =
      choice.local ? std::string("local")
      : choice.target
          ? join({printable(choice.name), " ", printable(doorlink::describe(*choice.target))})
          : printable(choice.name);
  report_changed();

  if (!open_remote_line(choice)) {
    const int error = errno;
    note_end("port not opened",
             join({platform_.report.line, ": ",
                   choice.target ? std::string_view(std::strerror(error)) : "names no line"}));
    operator_message({text::kPortBefore.view(), choice.name, text::kPortAfter.view(), false},
                     kMessagePauseMs, false);
    return false;
  }

  // Sent with the next flush: before the first carrier test or pause.
  if (clears_at_start(startcls_.data())) screens_.display_code("CLS");
  return true;
}

bool DoorRun::open_remote_line(const LineChoice& choice) {
  if (!choice.target) return false;
  auto device = platform_.open_line(*choice.target);
  if (!device) return false;
  line_ = std::make_unique<doorlink::RemoteLine>(std::move(device));
  screens_.attach(line_.get());
  if (platform_.line_opened) platform_.line_opened(*line_);
  return true;
}

}  // namespace vorlix::presenter
