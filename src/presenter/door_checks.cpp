// The door checks: what the door information file says about the call, the
// file to check, the choice of port and the opening of the remote line.

#include <glob.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "doorlink/port_names.h"
#include "presenter/door_run.h"
#include "presenter/messages.h"
#include "presenter/numbers.h"
#include "presenter/options.h"
#include "profile/line_file.h"
#include "profile/profile.h"

namespace vorlix::presenter {

namespace {

constexpr std::uint16_t kMessagePauseMs = 1000;
constexpr std::uint16_t kGraphicsMessagePauseMs = 2000;

// Door information lines, counted from 0: the fourth names the caller's
// port, the tenth the caller's graphics mode.
constexpr std::uint8_t kPortLine = 3;
constexpr std::uint8_t kGraphicsLine = 9;

// A file-to-check value as a glob(3) pattern in which only * and ? are
// wildcards: brackets and backslashes stand for themselves.
std::string wildcard_pattern(const char* value) {
  std::string pattern;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p == '[' || *p == '\\') pattern += '\\';
    pattern += *p;
  }
  return pattern;
}

const char* last_component(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

bool is_dot_entry(const char* path) {
  const char* name = last_component(path);
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

bool DoorRun::door_checks() {
  (void)profile::read_file_line(doorinfo_.data(), kPortLine, port_.data(), port_.size());
  (void)profile::read_file_line(doorinfo_.data(), kGraphicsLine, graphics_.data(),
                                graphics_.size());

  const std::int16_t graphics = to_int16(graphics_.data());
  if (graphics != 1 && graphics != 3) {
    operator_message(text::kGraphicsMode.view(), {}, {}, kGraphicsMessagePauseMs, false);
    return false;
  }

  if (filetocheck_[0] != '\0' && !file_to_check_found()) {
    operator_message(text::kFileToCheck.view(), {}, {}, kMessagePauseMs, false);
    return false;
  }

  // The port choice, in this order.
  const std::string_view port(port_.data());
  if (port == "COM0" || find_option(argc_, argv_, "/L", nullptr) == 1 ||
      port.substr(0, 3) != "COM") {
    std::strcpy(port_.data(), "NUL");
  }

  if (!open_remote_line()) {
    operator_message(text::kPortBefore.view(), port_.data(), text::kPortAfter.view(),
                     kMessagePauseMs, false);
    return false;
  }

  if (startcls_[0] == 'Y') (void)apply("CLS");
  return true;
}

// Hidden files and folders count. The entries "." and ".." that a wildcard
// matches do not, so "flags/*" asks whether the folder holds anything at
// all. The value reaches glob(3) only, never a shell.
bool DoorRun::file_to_check_found() const {
  const std::string pattern = wildcard_pattern(filetocheck_.data());
  const bool wild_name = has_wildcard(last_component(filetocheck_.data()));
  glob_t found{};
  const int r = glob(pattern.c_str(), GLOB_PERIOD | GLOB_NOSORT, nullptr, &found);
  bool any = false;
  if (r == 0) {
    for (std::size_t i = 0; i < found.gl_pathc && !any; ++i)
      any = !(wild_name && is_dot_entry(found.gl_pathv[i]));
  }
  globfree(&found);
  return any;
}

bool DoorRun::open_remote_line() {
  std::optional<std::string> mapped;
  if (doorlink::serial_port_number(port_.data())) {
    std::array<char, 256> device{};
    if (profile::get_profile_string(config_path_.c_str(), "PORTS", port_.data(), device.data(),
                                    device.size()) == 0)
      mapped = device.data();
  }
  const auto path = doorlink::port_device(port_.data(), mapped);
  if (!path) return false;
  auto device = platform_.open_device(*path);
  if (!device) return false;
  line_ = std::make_unique<doorlink::RemoteLine>(std::move(device), critical_error_handler_);
  if (platform_.line_opened) platform_.line_opened(*line_);
  return true;
}

}  // namespace vorlix::presenter
