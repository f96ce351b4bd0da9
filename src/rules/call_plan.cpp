#include "rules/call_plan.h"

#include <algorithm>
#include <iterator>

#include "rules/numbers.h"
#include "rules/paths.h"

namespace vorlix::rules {

namespace {

// The row's place in config::kMainKeys.
std::size_t main_index(const config::ConfigKey& key) {
  const auto* row = std::find_if(
      config::kMainKeys.begin(), config::kMainKeys.end(),
      [&key](const config::ConfigKey& k) { return std::string_view(k.name) == key.name; });
  return static_cast<std::size_t>(std::distance(config::kMainKeys.begin(), row));
}

MainValue fetch(const profile::ProfileSource& configuration, const config::ConfigKey& key) {
  config::ValueBuffer buffer{};
  using profile::LookupResult;
  const LookupResult result = configuration.get_string(
      config::kMainSection, key.name, buffer.data(), static_cast<std::int16_t>(key.size));
  MainValue value;
  value.fetched = result == LookupResult::kFound        ? Fetched::found
                  : result == LookupResult::kCannotRead ? Fetched::unreadable
                                                        : Fetched::absent;
  if (value.fetched == Fetched::found) value.text = buffer.data();
  return value;
}

}  // namespace

DoorFile read_door_file(const std::string& written) {
  DoorFile file;
  file.written = written;
  file.path = file_of_any_case(written);
  file.lines = read_call_lines(file.path);
  return file;
}

CharsetPlan decide_charset(CharsetSetting setting, bool on_standard_output,
                           const Environment& environment) {
  CharsetPlan plan;
  plan.setting = setting;
  plan.on_standard_output = on_standard_output;
  plan.utf8 = setting == CharsetSetting::utf8;
  if (setting != CharsetSetting::automatic) return plan;
  if (environment.output_code_page) {
    plan.code_page = environment.output_code_page;
    plan.utf8 = on_standard_output && *plan.code_page == kUtf8CodePage;
    return plan;
  }
  for (const char* name : kLocaleVariables) {
    const char* locale = environment.variable ? environment.variable(name) : nullptr;
    if (locale == nullptr || *locale == '\0') continue;
    plan.variable = name;
    plan.locale = locale;
    break;
  }
  plan.utf8 = on_standard_output && plan.variable != nullptr && locale_names_utf8(plan.locale);
  return plan;
}

const MainValue& CallPlan::value(const config::ConfigKey& key) const {
  return main[main_index(key)];
}

std::int16_t CallPlan::string_count() const {
  return to_int16(value(config::kStringanz).text.c_str());
}

CallPlan plan_call(const CommandLine& command, const profile::ProfileSource& configuration,
                   const Environment& environment) {
  CallPlan plan;
  const int n = static_cast<int>(command.options.size());
  plan.local_option = find_option(n, command.options.data(), "/L", nullptr, 0) == 1;
  plan.door_file_option = command.dropfile;
  if (command.help || find_option(n, command.options.data(), "/?", nullptr, 0) == 1) {
    plan.action = CallAction::help;
    return plan;
  }
  if (command.version) {
    plan.action = CallAction::version;
    return plan;
  }

  for (std::size_t i = 0; i < config::kMainKeys.size(); ++i) {
    const config::ConfigKey& key = config::kMainKeys[i];
    plan.main[i] = fetch(configuration, key);
    // A door information file named on the command line stands in for
    // DOORINFO, which may then be absent.
    const bool required =
        key.required && !(std::string_view(key.name) == config::kDoorinfo.name && command.dropfile);
    if (required && plan.main[i].fetched != Fetched::found && plan.missing == nullptr)
      plan.missing = &key;
  }
  plan.clears_at_start = clears_at_start(plan.value(config::kStartcls).text);

  const MainValue& doorinfo = plan.value(config::kDoorinfo);
  const std::string written = command.dropfile ? *command.dropfile : doorinfo.text;
  if (!written.empty()) plan.door_file = environment.door_file(written);

  // A configuration that cannot be read names no door information file
  // either; without one the run ends before it opens a line.
  if (doorinfo.fetched != Fetched::unreadable && !written.empty()) {
    plan.graphics_accepted = graphics_accepted(plan.door_file.lines);
    plan.line = choose_line(plan.door_file.lines, plan.local_option, configuration);
  }

  const std::string_view charset = command.charset
                                       ? std::string_view(*command.charset)
                                       : std::string_view(plan.value(config::kCharset).text);
  const bool on_standard_output =
      plan.line && plan.line->target &&
      plan.line->target->kind == doorlink::LineTarget::Kind::standard_output;
  plan.charset = decide_charset(charset_setting(charset), on_standard_output, environment);
  plan.charset.from_option = command.charset.has_value();
  return plan;
}

}  // namespace vorlix::rules
