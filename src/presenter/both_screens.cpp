#include "presenter/both_screens.h"

#include <array>

#include "common/fixed_text.h"
#include "console/attribute.h"
#include "display/display_codes.h"

namespace vorlix::presenter {

void BothScreens::display_code(std::string_view name) {
  if (line_ != nullptr) display::apply_display_code({console_, *line_}, name);
}

void BothScreens::place(std::int16_t x, std::int16_t y) {
  console_.go_to(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  if (line_ == nullptr) return;
  // ESC [ row ; column H, formed without printf: a step places the cursor
  // every time.
  std::array<char, 24> cursor{};
  FixedText text(cursor.data(), cursor.size());
  text.add("\x1b[").add_number(y).add(';').add_number(x).add('H');
  line_->write(text.view());
}

void BothScreens::text(std::string_view bytes) {
  console_.print(bytes);
  if (line_ != nullptr) line_->write(bytes);
}

bool BothScreens::flush() {
  // Only what is pending is flushed: a flush with nothing to hand over
  // would still wait on the device (a drain), a system call for nothing.
  if (line_ != nullptr && line_->pending() > 0) (void)line_->flush();
  console_.flush();
  return line_ == nullptr || !line_->gone();
}

void BothScreens::message(const OperatorMessage& message) {
  if (message.clears_screen) {
    console_.set_background(console::kBlack);
    console_.set_foreground(console::kWhite);
    console_.clear_screen();
  }
  console_.set_background(console::kBlue);
  console_.set_foreground(console::kWhite);
  console_.plain(message.clears_screen ? "\n\n" : "\n");
  console_.print(message.before);
  console_.print(message.inserted);
  console_.print(message.after);
  console_.plain("\n");
  console_.set_background(console::kBlack);
  console_.set_foreground(console::kLightGray);
  if (observer_) observer_(message);
}

}  // namespace vorlix::presenter
