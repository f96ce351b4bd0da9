#include "display/display_codes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vorlix::display {

namespace {

// The table's entries in the order of their names, found by halving.
constexpr std::array<std::uint8_t, kDisplayCodes.size()> kByName = [] {
  std::array<std::uint8_t, kDisplayCodes.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint8_t>(i);
  std::sort(order.begin(), order.end(), [](std::uint8_t a, std::uint8_t b) {
    return kDisplayCodes[a].name < kDisplayCodes[b].name;
  });
  return order;
}();

// Every name once: the first entry of a name is its only one.
static_assert(std::adjacent_find(kByName.begin(), kByName.end(),
                                 [](std::uint8_t a, std::uint8_t b) {
                                   return kDisplayCodes[a].name == kDisplayCodes[b].name;
                                 }) == kByName.end());

}  // namespace

const DisplayCode* find_display_code(std::string_view name) {
  const auto* at = std::lower_bound(
      kByName.begin(), kByName.end(), name,
      [](std::uint8_t i, std::string_view n) { return kDisplayCodes[i].name < n; });
  if (at == kByName.end() || kDisplayCodes[*at].name != name) return nullptr;
  return &kDisplayCodes[*at];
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
