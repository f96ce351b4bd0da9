#include "display/display_codes.h"

namespace vorlix::display {

const DisplayCode* find_display_code(std::string_view name) {
  const DisplayCode* found = nullptr;
  for (const DisplayCode& code : kDisplayCodes) {
    if (code.name == name) found = &code;
  }
  return found;
}

namespace {

void act_locally(console::Console& console, const DisplayCode& code) {
  switch (code.action) {
    case LocalAction::clear_screen:
      console.clear_screen();
      break;
    case LocalAction::clear_to_eol:
      console.clear_to_eol();
      break;
    case LocalAction::cursor_shape:
      console.set_cursor_shape(code.value);
      break;
    case LocalAction::set_foreground:
      console.set_foreground(code.value);
      break;
    case LocalAction::set_background:
      console.set_background(code.value);
      break;
    case LocalAction::expand:
      break;
  }
}

// One code of the table that is not VLX_END: its sequence to the remote
// line's buffer, then its console action.
void apply_one(DisplayTarget target, const DisplayCode& code) {
  target.line.write(code.sequence);
  act_locally(target.console, code);
}

}  // namespace

int send_display_code(DisplayTarget target, std::string_view name, std::string_view device_name) {
  if (const DisplayCode* code = find_display_code(name)) {
    if (code->action == LocalAction::expand) {
      for (const std::string_view part : kEndCodes) send_display_code(target, part, device_name);
    } else {
      apply_one(target, *code);
    }
  }
  return target.line.flush();
}

void apply_display_code(DisplayTarget target, std::string_view name) {
  const DisplayCode* code = find_display_code(name);
  if (code == nullptr) return;
  if (code->action == LocalAction::expand) {
    for (const std::string_view part : kEndCodes) apply_display_code(target, part);
    return;
  }
  apply_one(target, *code);
}

}  // namespace vorlix::display
