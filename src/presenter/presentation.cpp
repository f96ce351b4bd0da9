// The presentation loop over [STRING_1] .. [STRING_n], the carrier watch and
// the closing.

#include <array>
#include <cstdio>
#include <cstring>

#include "console/attribute.h"
#include "presenter/door_run.h"
#include "presenter/messages.h"
#include "presenter/numbers.h"

namespace vorlix::presenter {

int DoorRun::apply(std::string_view display_code) {
  return ansi::send_display_code({console_, *line_}, display_code, port_.data());
}

namespace {

// The caller's line as a pause watches it.
class LineWatch final : public console::PauseWatch {
 public:
  explicit LineWatch(doorlink::RemoteLine& line) : line_(line) {}
  [[nodiscard]] Hangup hangup() const override {
    const doorlink::HangupPoll poll = line_.hangup_poll();
    return {poll.fd, poll.events};
  }
  bool caller_present() override { return line_.carrier_detected('\0') != 0; }

 private:
  doorlink::RemoteLine& line_;
};

}  // namespace

void DoorRun::pause(std::uint16_t ms) {
  if (local_mode() || !line_) {
    console_.pause(ms);
    return;
  }
  LineWatch watch(*line_);
  (void)console_.pause(ms, watch);
}

bool DoorRun::present() {
  const std::int16_t count = to_int16(stringanz_.data());
  for (int i = 1; i <= count; ++i) {
    if (!present_string(i)) return false;
  }
  return true;
}

bool DoorRun::present_string(int number) {
  using namespace config;
  std::array<char, 16> section{};
  std::snprintf(section.data(), section.size(), kStringSectionFormat, number);
  const char* s = section.data();

  std::array<char, kDelayColorsSize> delay_colors{};
  std::array<char, kStringSize> string{};
  std::array<char, kColorsSize> colors{};
  std::array<char, kXposSize> xpos{};
  std::array<char, kYposSize> ypos{};
  std::array<char, kDelayStringsSize> delay_strings{};
  std::array<char, kColourSize> colour{};  // FGCOLOR_m, then BGCOLOR_m of the step

  if (!get_config_value(s, kDelayColorsKey, delay_colors, true) ||
      !get_config_value(s, kStringKey, string, true) ||
      !get_config_value(s, kColorsKey, colors, true) || !get_config_value(s, kXposKey, xpos, true))
    return false;
  const std::int16_t x = to_int16(xpos.data());
  if (!get_config_value(s, kYposKey, ypos, true)) return false;
  const std::int16_t y = to_int16(ypos.data());

  const std::string_view text(string.data());  // the text, never a format
  const std::int16_t steps = to_int16(colors.data());
  for (int m = 1; m <= steps; ++m) {
    if (!carrier_present()) {
      carrier_lost();
      return false;
    }
    std::array<char, 24> key{};
    std::snprintf(key.data(), key.size(), kForegroundKeyFormat, m);
    if (!get_config_value(s, key.data(), colour, true)) return false;
    (void)apply(colour.data());
    std::snprintf(key.data(), key.size(), kBackgroundKeyFormat, m);
    if (!get_config_value(s, key.data(), colour, true)) return false;
    (void)apply(colour.data());

    // Positions count modulo 256 on the console, as the numbers were given
    // on the caller's side.
    console_.go_to(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    std::array<char, 24> cursor{};
    const int n = std::snprintf(cursor.data(), cursor.size(), "\x1b[%d;%dH", y, x);
    line_->write(std::string_view(cursor.data(), static_cast<std::size_t>(n)));
    (void)line_->flush();

    (void)apply(colour.data());  // the background code once more
    console_.print(text);
    line_->write(text);
    (void)line_->flush();
    (void)apply("CUR_HIDDEN");
    pause(to_pause_ms(delay_colors.data()));
  }

  if (!get_config_value(s, kDelayStringsKey, delay_strings, true)) return false;
  pause(to_pause_ms(delay_strings.data()));
  if (!carrier_present()) {
    carrier_lost();
    return false;
  }
  return true;
}

bool DoorRun::carrier_present() {
  if (local_mode()) return true;  // nobody to lose
  const std::size_t n = std::strlen(port_.data());
  const char digit = n > 0 ? port_[n - 1] : '\0';
  return line_->carrier_detected(digit) != 0;
}

void DoorRun::carrier_lost() {
  note_end("carrier dropped",
           line_ && line_->lost() ? "the caller was gone in the middle of a write" : "");
  console_.set_background(console::kBlack);
  console_.set_foreground(console::kWhite);
  console_.clear_screen();
  console_.set_background(console::kBlue);
  console_.set_foreground(console::kWhite);
  console_.plain("\n\n");
  console_.print(text::kCarrierDropped.view());
  console_.plain("\n");
  console_.set_background(console::kBlack);
  console_.set_foreground(console::kLightGray);
  message_pause(kMessagePauseMs);
  close_all();
}

int DoorRun::close_down() {
  (void)apply("VLX_END");
  const int closed = line_->close();
  line_.reset();
  note_end(closed == 0 ? "complete" : "complete, but the line refused to close");
  return closed & 0xFF;  // -1 becomes 255
}

}  // namespace vorlix::presenter
