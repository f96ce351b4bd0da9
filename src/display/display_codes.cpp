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

void apply_display_code(DisplayTarget target, std::string_view name) {
  const DisplayCode* code = find_display_code(name);
  if (code == nullptr) return;
  if (code->action != LocalAction::expand) {
    apply_one(target, *code);
    return;
  }
  // None of VLX_END's codes expands in turn.
  for (const std::string_view part : kEndCodes) {
    if (const DisplayCode* end = find_display_code(part)) apply_one(target, *end);
  }
}

int send_display_code(DisplayTarget target, std::string_view name,
                      [[maybe_unused]] std::string_view device_name) {
  const DisplayCode* code = find_display_code(name);
  if (code != nullptr && code->action == LocalAction::expand) {
    // Each of VLX_END's codes sent completely, as if it came alone.
    for (const std::string_view part : kEndCodes) {
      apply_display_code(target, part);
      (void)target.line.flush();
    }
  } else if (code != nullptr) {
    apply_one(target, *code);
  }
  return target.line.flush();
}

}  // namespace vorlix::display
