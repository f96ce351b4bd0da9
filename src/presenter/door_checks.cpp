// The door checks, as the call's plan decided them: the caller's graphics
// mode, the file to check, and the opening of the caller's line in its
// character set.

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

// What the refusal's log line adds for a DORINFO graphics mode of 2, since
// the caller sees nothing of it.
constexpr std::string_view kOtherConvention =
    " (2 is AVATAR to this door, but ANSI to hosts of another convention: have the host write a "
    "DOOR.SYS and name it with -D)";

}  // namespace

bool DoorRun::door_checks() {
  const rules::CallPlan& plan = *plan_;
  const rules::DoorFile& door_file = plan.door_file;

  if (!plan.graphics_accepted) {
    // The line judged, quoted whole: the door keeps only its start.
    const std::string line_number =
        std::to_string(rules::graphics_line_number(door_file.lines.format));
    note_end(
        "graphics mode not supported",
        join({"door file ", printable_path(door_file.path), " line ", line_number, " \"",
              printable(door_file.lines.graphics_quoted), "\"",
              rules::graphics_of_another_convention(door_file.lines) ? kOtherConvention : ""}));
    operator_message({text::kGraphicsMode.view(), {}, {}, false}, kGraphicsMessagePauseMs, false);
    return false;
  }

  const std::string& pattern = plan.file_to_check();
  if (const rules::FileCheck check =
          pattern.empty() ? rules::FileCheck::kFound : rules::check_file_to_check(pattern.c_str());
      check != rules::FileCheck::kFound) {
    note_end("file to check not found",
             join({printable_path(pattern), check == rules::FileCheck::kCutShort
                                                ? " (the walk stopped at its step limit)"
                                                : ""}));
    operator_message({text::kFileToCheck.view(), {}, {}, false}, kMessagePauseMs, false);
    return false;
  }

  // A plan that gets this far names its line: the door file was named and
  // the configuration could be read.
  const rules::LineChoice& choice = *plan.line;
  report_.line =
      choice.local ? std::string("local")
      : choice.target
          ? join({printable(choice.name), " ", printable_path(doorlink::describe(*choice.target))})
          : printable(choice.name);
  report_changed();

  if (!open_remote_line(choice)) {
    const int error = errno;
    note_end("port not opened",
             join({report_.line, ": ",
                   choice.target ? std::string_view(std::strerror(error)) : "names no line"}));
    operator_message({text::kPortBefore.view(), choice.name, text::kPortAfter.view(), false},
                     kMessagePauseMs, false);
    return false;
  }

  // Sent with the next flush: before the first carrier test or pause.
  if (plan.clears_at_start) screens_.display_code("CLS");
  return true;
}

bool DoorRun::open_remote_line(const rules::LineChoice& choice) {
  if (!choice.target) return false;
  auto device = seams_.open_line(*choice.target);
  if (!device) return false;
  line_ = std::make_unique<doorlink::RemoteLine>(std::move(device));
  screens_.attach(line_.get());
  line_->set_charset(plan_->charset.utf8 ? doorlink::Charset::utf8 : doorlink::Charset::cp437);
  report_charset(*choice.target);
  if (observer_.line_opened) observer_.line_opened(*line_);
  return true;
}

void DoorRun::report_charset(const doorlink::LineTarget& target) {
  if (target.kind == doorlink::LineTarget::Kind::null_device) return;  // no caller to name it for
  const rules::CharsetPlan& charset = plan_->charset;
  report_.charset = join({charset.utf8 ? "UTF-8" : "CP437",
                          charset.setting == rules::CharsetSetting::automatic ? " (AUTO)" : ""});
  report_changed();
}

}  // namespace vorlix::presenter
