// The Windows programs under wine, for the tests: the run's own prefix
// (made and served by scripts/wine-prefix through the CTest fixture
// "wine", one wineserver for the whole run), COM ports mapped to
// pseudo-terminals the test made, and programs run headless with the
// environment and standard handles a test gives them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace vorlix::testing::wine {

// The run's prefix (the build's VORLIX_WINE_PREFIX).
const std::string& prefix();

// The Windows build's folder (the build's VORLIX_WINDOWS_DIR), and a test
// program of it (<its tests folder>/<name>.exe).
const std::string& windows_build();
std::string windows_program(const std::string& name);

// How a test runs a Windows program: through env(1), so that it gets the
// prefix's settings and every NAME=VALUE of environment, then wine. The
// rest of the options (folder, standard handles, time limit) are the
// test's to fill in, as for any program.
ProcessOptions program_options(const std::string& exe, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment = {},
                               const std::string& in_prefix = prefix());

// COMn of a prefix on a device the test made: the link dosdevices/comN,
// there as long as the object.
class ComPort {
 public:
  ComPort(int number, const std::string& device, const std::string& in_prefix = prefix());
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;
  ~ComPort();

 private:
  std::string link_;
};

// Every dosdevices/comN of a prefix that is a link, with what it leads to.
std::vector<std::pair<std::string, std::string>> com_links(const std::string& in_prefix = prefix());

}  // namespace vorlix::testing::wine
