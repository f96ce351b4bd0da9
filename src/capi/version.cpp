// The library's version, from the project's (the build gives it).
#include "vorlix/vorlix.h"

extern "C" const char* vorlix_version() {
  return VORLIX_VERSION;
}
