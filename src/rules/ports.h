// The caller's port under a configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "doorlink/line_target.h"
#include "profile/profile_source.h"

namespace vorlix::rules {

// The device path that port_name stands for: "NUL" is the null device;
// COMn is the [PORTS] entry of that port in the configuration when there is
// one (COMn or COMn:, either spelling for either name), else the system's
// serial port n (/dev/ttyS<n-1> on POSIX); any other name stands for no
// device.
std::optional<std::string> port_device_path(const profile::ProfileSource& config,
                                            std::string_view port_name);

// The [PORTS] value that makes the door's standard output the caller's
// line (in any case).
inline constexpr std::string_view kStandardIoPort = "STDIO";

// The line that port_name stands for under the configuration: /dev/null for
// "NUL", the door's standard output for a port mapped to STDIO, else the
// device of port_device_path; nothing for a name that stands for no device.
std::optional<doorlink::LineTarget> port_line_target(const profile::ProfileSource& config,
                                                     std::string_view port_name);

}  // namespace vorlix::rules
