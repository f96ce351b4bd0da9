// The caller's port under a configuration.
#pragma once

#include <optional>
#include <string>

namespace vorlix::presenter {

// The device path that port_name stands for: "NUL" is /dev/null; COMn is
// the [PORTS] entry of that port in the configuration when there is one
// (COMn or COMn:, either spelling for either name), else /dev/ttyS<n-1>; any
// other name stands for no device.
std::optional<std::string> port_device_path(const std::string& config_path, const char* port_name);

}  // namespace vorlix::presenter
