// Which device a port name from the door information file stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlix::doorlink {

// The number n of a serial port name "COMn" or "COMn:" (n written in
// decimal, from 1 up, without leading zeros; the colon as in a DOS device
// name), or nothing for any other name.
std::optional<unsigned> serial_port_number(std::string_view port_name);

// The device path of a port name: "NUL" is the null device; "COMn" (or
// "COMn:") is `mapped` when the configuration maps that port, else the
// system's serial port n. Any other name stands for no device and gives
// nothing.
std::optional<std::string> port_device(std::string_view port_name,
                                       const std::optional<std::string>& mapped);

// The system's own names (src/os/posix/doorlink/port_names.cpp): serial
// port n, counted from 1 (/dev/ttyS<n-1>), and the device that takes every
// byte and keeps none (/dev/null).
std::string serial_port_device(unsigned n);
std::string null_device();

}  // namespace vorlix::doorlink
