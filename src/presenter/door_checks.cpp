// The door checks: what the door information file says about the call, the
// file to check, the choice of the caller's line and its opening.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "presenter/door_run.h"
#include "presenter/log_text.h"
#include "presenter/messages.h"
#include "rules/caller_line.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/file_check.h"

namespace vorlix::presenter {

namespace {

// The line's name fitted into the port name buffer, for the display codes
// and the carrier test's digit.
void set_port(std::array<char, rules::config::kDoorLineSize>& port, std::string_view name) {
  const std::size_t n = std::min(name.size(), port.size() - 1);
  std::memcpy(port.data(), name.data(), n);
  port[n] = '\0';
}

}  // namespace

bool DoorRun::door_checks() {
  const rules::CallLines lines = rules::read_call_lines(door_file_.c_str());

  if (!rules::graphics_accepted(lines)) {
    // The line judged, quoted whole: the mode buffer keeps only its start.
    const std::string line_number = std::to_string(rules::graphics_line_number(lines.format));
    note_end("graphics mode not supported",
             join({"door file ", printable(door_file_), " line ", line_number, " \"",
                   printable(rules::graphics_line_text(door_file_.c_str(), lines.format)), "\""}));
    operator_message({text::kGraphicsMode.view(), {}, {}, false}, kGraphicsMessagePauseMs, false);
    return false;
  }

  if (const rules::FileCheck check = filetocheck_[0] == '\0'
                                         ? rules::FileCheck::kFound
                                         : rules::check_file_to_check(filetocheck_.data());
      check != rules::FileCheck::kFound) {
    note_end("file to check not found",
             join({printable(filetocheck_.data()), check == rules::FileCheck::kCutShort
                                                       ? " (the walk stopped at its step limit)"
                                                       : ""}));
    operator_message({text::kFileToCheck.view(), {}, {}, false}, kMessagePauseMs, false);
    return false;
  }

  const rules::LineChoice choice = rules::choose_line(lines, has_option("/L"), *configuration_);
  local_ = choice.local;
  set_port(port_, choice.local ? rules::kLocalPort : std::string_view(choice.name));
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
  if (rules::clears_at_start(startcls_.data())) screens_.display_code("CLS");
  return true;
}

bool DoorRun::open_remote_line(const rules::LineChoice& choice) {
  if (!choice.target) return false;
  auto device = platform_.open_line(*choice.target);
  if (!device) return false;
  line_ = std::make_unique<doorlink::RemoteLine>(std::move(device));
  screens_.attach(line_.get());
  choose_charset(*choice.target);
  if (platform_.line_opened) platform_.line_opened(*line_);
  return true;
}

void DoorRun::choose_charset(const doorlink::LineTarget& target) {
  const std::string_view value =
      command_.charset ? std::string_view(*command_.charset) : std::string_view(charset_.data());
  const rules::CharsetSetting setting = rules::charset_setting(value);
  bool utf8 = setting == rules::CharsetSetting::utf8;
  if (setting == rules::CharsetSetting::automatic) {
    // Only a caller on the door's own standard I/O brings a locale along
    // (sshd passes the client's LANG, telnetd none); the first of these that
    // is set and not empty is the one setlocale(3) would take.
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      locale = platform_.environment(name);
      if (locale != nullptr && *locale != '\0') break;
      locale = nullptr;
    }
    utf8 = target.kind == doorlink::LineTarget::Kind::standard_output && locale != nullptr &&
           rules::locale_names_utf8(locale);
  }
  line_->set_charset(utf8 ? doorlink::Charset::utf8 : doorlink::Charset::cp437);
  if (target.kind == doorlink::LineTarget::Kind::null_device) return;  // no caller to name it for
  platform_.report.charset = join(
      {utf8 ? "UTF-8" : "CP437", setting == rules::CharsetSetting::automatic ? " (AUTO)" : ""});
  report_changed();
}

}  // namespace vorlix::presenter
