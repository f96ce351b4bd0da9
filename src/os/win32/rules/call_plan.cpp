// What Windows tells the call plan: the environment's variables, and the
// console's output code page (none when there is no console).
#include "rules/call_plan.h"

#include <windows.h>

#include <cstdlib>

namespace vorlix::rules {

Environment process_environment() {
  Environment environment;
  environment.variable = [](const char* name) {
    return static_cast<const char*>(std::getenv(name));
  };
  if (const UINT page = GetConsoleOutputCP(); page != 0) environment.output_code_page = page;
  return environment;
}

}  // namespace vorlix::rules
