#include "support/wine.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vorlix::testing::wine {

const std::string& prefix() {
  static const std::string path = VORLIX_WINE_PREFIX;
  return path;
}

const std::string& windows_build() {
  static const std::string path = VORLIX_WINDOWS_DIR;
  return path;
}

std::string windows_program(const std::string& name) {
  return windows_build() + "/tests/" + name + ".exe";
}

ProcessOptions program_options(const std::string& exe, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& in_prefix) {
  ProcessOptions o;
  o.program = "/usr/bin/env";
  // The settings scripts/wine-prefix runs the prefix with: quiet, no window
  // system, none of wine's helpers installed.
  o.args = {"WINEPREFIX=" + in_prefix, "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "DISPLAY="};
  o.args.insert(o.args.end(), environment.begin(), environment.end());
  o.args.emplace_back("wine");
  o.args.push_back(exe);
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

ComPort::ComPort(int number, const std::string& device, const std::string& in_prefix)
    : link_(in_prefix + "/dosdevices/com" + std::to_string(number)) {
  std::filesystem::create_symlink(device, link_);
}

ComPort::~ComPort() {
  std::error_code ignored;
  std::filesystem::remove(link_, ignored);
}

std::vector<std::pair<std::string, std::string>> com_links(const std::string& in_prefix) {
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& entry : std::filesystem::directory_iterator(in_prefix + "/dosdevices")) {
    const std::string name = entry.path().filename();
    if (name.starts_with("com") && entry.is_symlink())
      links.emplace_back(name, std::filesystem::read_symlink(entry.path()).string());
  }
  return links;
}

}  // namespace vorlix::testing::wine
