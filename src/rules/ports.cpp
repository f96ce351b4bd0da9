#include "rules/ports.h"

#include "doorlink/port_names.h"
#include "profile/profile_format.h"
#include "rules/config_layout.h"

namespace vorlix::rules {

namespace {

bool is_standard_io(std::string_view device) {
  return profile::names_equal(device, kStandardIoPort);
}

}  // namespace

std::optional<std::string> port_device_path(const profile::ProfileSource& config,
                                            std::string_view port_name) {
  std::optional<std::string> mapped;
  if (const auto n = doorlink::serial_port_number(port_name)) {
    // COMn and COMn: name one port; [PORTS] may spell it either way, and
    // the plain name is looked for first.
    const std::string plain = config::kPortDevice.name + std::to_string(*n);
    for (const std::string& key : {plain, plain + ":"}) {
      config::ValueBuffer device{};
      if (config.get_string(config::kPortsSection, key.c_str(), device.data(),
                            static_cast<std::int16_t>(config::kPortDevice.size)) ==
          profile::LookupResult::kFound) {
        mapped = device.data();
        break;
      }
    }
  }
  return doorlink::port_device(port_name, mapped);
}

std::optional<doorlink::LineTarget> port_line_target(const profile::ProfileSource& config,
                                                     std::string_view port_name) {
  using Kind = doorlink::LineTarget::Kind;
  const std::optional<std::string> path = port_device_path(config, port_name);
  if (!path) return std::nullopt;
  if (port_name != "NUL" && is_standard_io(*path))
    return doorlink::LineTarget{Kind::standard_output, {}, -1};
  return doorlink::LineTarget{Kind::device, *path, -1};
}

}  // namespace vorlix::rules
