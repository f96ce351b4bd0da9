// [MAIN], and what the call's plan makes of it: the door information file it
// names (door_file.cpp), the file to check, STARTCLS, and the caller's
// character set as CHARSET=AUTO gives it here.

#include "checker_impl.h"
#include "rules/config_layout.h"
#include "rules/file_check.h"

namespace vorlix::check {

namespace cfg = rules::config;

void Checker::check_main() {
  const auto header = file_.first_header(cfg::kMainSection);
  if (!header) {
    report_.error(config_, 0, "no section [MAIN]");
    return;
  }
  auto fetch = [&](const cfg::ConfigKey& key, bool required) {
    auto value = file_.lookup(cfg::kMainSection, key.name);
    if (!value && required)
      report_.error(config_, *header, std::string(key.name) + " is missing from [MAIN]");
    return value;
  };

  if (const auto v = fetch(cfg::kStringanz, cfg::kStringanz.required)) {
    string_count_ = number(*v, cfg::kStringanz);
    string_count_known_ = true;
    string_count_line_ = v->line;
    if (string_count_ < 0)
      report_.warning(
          config_, v->line,
          "STRINGANZ " + std::to_string(string_count_) + " is negative; no string is shown");
  }
  // With -D the host names the door file on the door's command line, and
  // DOORINFO is not needed.
  const bool named_by_option = plan_.door_file_option.has_value();
  const auto doorinfo = fetch(cfg::kDoorinfo, cfg::kDoorinfo.required && !named_by_option);
  if (named_by_option) {
    relative_path_used(*plan_.door_file_option);
    check_door_file(config_, 0);
  } else if (doorinfo) {
    const std::string written = kept(*doorinfo, cfg::kDoorinfo);
    if (written.empty()) {
      report_.error(config_, doorinfo->line,
                    "DOORINFO is empty; the door has no door information file to read");
    } else {
      relative_path_used(written);
      check_door_file(config_, doorinfo->line);
    }
  }
  if (const auto v = fetch(cfg::kFiletocheck, cfg::kFiletocheck.required)) check_file_to_check(*v);
  if (const auto v = fetch(cfg::kStartcls, cfg::kStartcls.required)) check_start_clear(*v);
  if (const auto v = fetch(cfg::kCharset, cfg::kCharset.required)) {
    check_charset(*v);
    note_auto_charset(v->line);
  }
}

void Checker::note_auto_charset(std::size_t line) {
  const rules::CharsetPlan& charset = plan_.charset;
  // A local call, or a door file that names no line, has no caller to
  // speak to.
  if (charset.setting != rules::CharsetSetting::automatic || !plan_.line || plan_.line->local ||
      !plan_.line->target)
    return;
  const std::string gives = charset.utf8 ? "UTF-8" : "code page 437";
  if (!charset.on_standard_output) {
    report_.note(config_, line,
                 "CHARSET AUTO gives code page 437 on this line: only a caller on the door's "
                 "standard output (STDIO) brings a locale along");
    return;
  }
  std::string why;
  if (charset.code_page) {
    why = "the console's output code page is " + std::to_string(*charset.code_page);
  } else if (charset.variable != nullptr) {
    why = std::string(charset.variable) + " is " + quoted(charset.locale) +
          (charset.utf8 ? "" : ", which names no UTF-8");
  } else {
    why = "none of LC_ALL, LC_CTYPE and LANG is set";
  }
  report_.note(config_, line,
               "CHARSET AUTO gives " + gives + " here: " + why +
                   "; the door follows the environment the host starts it in");
}

void Checker::check_file_to_check(const ConfigFile::Value& filetocheck) {
  const std::string pattern = kept(filetocheck, cfg::kFiletocheck);
  if (pattern.empty()) return;
  relative_path_used(pattern);
  // Hosts often make the file only when the door is due: what is missing
  // now may be there at the call.
  switch (rules::check_file_to_check(pattern.c_str())) {
    case rules::FileCheck::kFound:
      break;
    case rules::FileCheck::kNotFound:
      report_.warning(config_, filetocheck.line,
                      "FILETOCHECK " + quoted(pattern) +
                          " matches nothing now: the door would end the call if it started at "
                          "this moment" +
                          dos_hint(pattern));
      break;
    case rules::FileCheck::kCutShort:
      report_.warning(config_, filetocheck.line,
                      "FILETOCHECK " + quoted(pattern) + " takes more than " +
                          std::to_string(rules::kFileCheckMostSteps) +
                          " steps to walk without a match: the door stops there and ends the "
                          "call as if nothing matched");
      break;
  }
}

}  // namespace vorlix::check
