// What a POSIX system tells the call plan: the environment's variables,
// the locale among them; a terminal here has no code page of its own.
#include "rules/call_plan.h"

#include <cstdlib>

namespace vorlix::rules {

Environment process_environment() {
  Environment environment;
  environment.variable = [](const char* name) {
    return static_cast<const char*>(std::getenv(name));
  };
  return environment;
}

}  // namespace vorlix::rules
