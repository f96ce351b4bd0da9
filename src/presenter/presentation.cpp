// The presentation loop over [STRING_1] .. [STRING_n], the carrier watch and
// the closing.

#include <array>

#include "presenter/door_run.h"
#include "presenter/exit_codes.h"
#include "presenter/log_text.h"
#include "presenter/messages.h"
#include "rules/numbered_name.h"
#include "rules/numbers.h"

namespace vorlix::presenter {

namespace {

// The caller's line as a pause watches it.
class LineWatch final : public base::PauseWatch {
 public:
  explicit LineWatch(doorlink::RemoteLine& line) : line_(line) {}
  [[nodiscard]] Hangup hangup() const override { return line_.hangup_poll(); }
  bool caller_present() override { return line_.carrier_detected('\0') != 0; }

 private:
  doorlink::RemoteLine& line_;
};

}  // namespace

bool DoorRun::pause(std::uint16_t ms) {
  if (!flush()) return false;
  if (local() || !line_) {
    console_.pause(ms);
    return true;
  }
  // A hang-up ends the wait at once; the carrier test after it tells.
  LineWatch watch(*line_);
  (void)console_.pause(ms, watch);
  return true;
}

bool DoorRun::present() {
  const std::int16_t count = plan_->string_count();
  for (int i = 1; i <= count; ++i) {
    if (!present_string(i)) return false;
  }
  return true;
}

bool DoorRun::present_string(int number) {
  using namespace rules::config;
  const rules::NumberedName section(kStringSectionFormat, number);
  const char* s = section.c_str();

  ValueBuffer delay_colors{};
  ValueBuffer string{};
  ValueBuffer colors{};
  ValueBuffer xpos{};
  ValueBuffer ypos{};
  ValueBuffer delay_strings{};
  ValueBuffer colour{};  // FGCOLOR_m, then BGCOLOR_m of the step

  if (!get_config_value(s, kDelayColors, delay_colors) || !get_config_value(s, kString, string) ||
      !get_config_value(s, kColors, colors) || !get_config_value(s, kXpos, xpos))
    return false;
  const std::int16_t x = to_int16(xpos.data());
  if (!get_config_value(s, kYpos, ypos)) return false;
  const std::int16_t y = to_int16(ypos.data());

  const std::string_view text(string.data());  // the text, never a format
  const std::int16_t steps = to_int16(colors.data());
  for (int m = 1; m <= steps; ++m) {
    if (!watch_carrier()) return false;
    // One check of the configuration for the step's fetches.
    const profile::CachedProfile::Batch one_check(*configuration_);
    // The whole step goes to both screens at the pause that ends it.
    if (!get_config_value(s, kForeground, rules::NumberedName(kForeground.name, m).c_str(), colour))
      return false;
    screens_.display_code(colour.data());
    if (!get_config_value(s, kBackground, rules::NumberedName(kBackground.name, m).c_str(), colour))
      return false;
    screens_.display_code(colour.data());
    screens_.place(x, y);
    screens_.display_code(colour.data());  // the background code once more
    screens_.text(text);
    screens_.display_code("CUR_HIDDEN");
    if (!pause(rules::to_pause_ms(delay_colors.data()))) return false;
  }

  // The steps are over until the next section: the watch of the
  // configuration is given back during the pause that follows.
  configuration_->end_batches();
  if (!get_config_value(s, kDelayStrings, delay_strings)) return false;
  if (!pause(rules::to_pause_ms(delay_strings.data()))) return false;
  return watch_carrier();
}

bool DoorRun::watch_carrier() {
  if (!flush()) return false;
  if (local()) return true;  // nobody to lose
  // The test concerns the line the run opened; no port digit tells more.
  if (line_->carrier_detected('\0') != 0) return true;
  carrier_lost();
  return false;
}

void DoorRun::carrier_lost() {
  note_end("carrier dropped", line_ ? carrier_detail(*line_) : "");
  operator_message({text::kCarrierDropped.view(), {}, {}, true}, kMessagePauseMs, true);
}

int DoorRun::close_down() {
  screens_.display_code("VLX_END");
  if (!flush()) {
    close_all();
    return kExitCriticalError;
  }
  screens_.attach(nullptr);
  const int closed = line_->close();
  line_.reset();
  note_end(closed == 0 ? "complete" : "complete, but the line refused to close");
  return closed == 0 ? kExitComplete : kExitCloseFailed;
}

}  // namespace vorlix::presenter
