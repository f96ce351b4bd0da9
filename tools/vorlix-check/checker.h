// vorlix-check's checks: everything in a configuration (and in the door
// information file and the devices it names) that would make the door end a
// call (errors) or run otherwise than the operator meant (warnings).
#pragma once

#include <string>

#include "report.h"
#include "rules/call_plan.h"

namespace vorlix::check {

struct Setup {
  std::string config_label;  // the configuration's name in the report
  std::string config_path;   // where to read it (absolute when the folder changed)
  // The folder the door is assumed to start in, as the user gave it with
  // --dir (empty: the current folder). A relative door information file is
  // reported as dir_label/path, so that the name opens from where the user
  // is.
  std::string dir_label;
  // The current folder, absolute: relative paths are taken from it, and the
  // summary names it when the configuration holds any.
  std::string folder;
  // The door information file named as the door's -D would name it (empty:
  // DOORINFO's); then DOORINFO may be absent.
  std::string dropfile;
  // What the door's plan takes from the system (CHARSET=AUTO's locale, the
  // door file): this process's, unless a test gives another.
  rules::Environment environment = rules::process_environment();
};

// Checks the configuration of setup into report. The current folder must
// be the one the door starts in: relative paths are resolved by the system
// exactly as the door's are.
void check_configuration(const Setup& setup, Report& report);

}  // namespace vorlix::check
