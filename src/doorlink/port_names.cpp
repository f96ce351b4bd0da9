#include "doorlink/port_names.h"

#include <charconv>

namespace vorlix::doorlink {

std::optional<unsigned> serial_port_number(std::string_view port_name) {
  if (!port_name.starts_with("COM")) return std::nullopt;
  std::string_view digits = port_name.substr(3);
  // "COM1:" is how DOS writes the device COM1 as a file name.
  if (digits.ends_with(':')) digits.remove_suffix(1);
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

std::optional<std::string> port_device(std::string_view port_name,
                                       const std::optional<std::string>& mapped) {
  if (port_name == "NUL") return null_device();
  const auto n = serial_port_number(port_name);
  if (!n) return std::nullopt;
  if (mapped) return *mapped;
  return serial_port_device(*n);
}

}  // namespace vorlix::doorlink
