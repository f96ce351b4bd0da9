/*
 * Searches the parameters of a private h or l sequence for mode 33; the final byte then decides
 * between on and off.
 */
#include "art_modes.h"

#include "ansi/parameters.h"

namespace vorlix::ansi_tool {

namespace {
constexpr int kIceColoursMode = 33;
}  // namespace

std::optional<bool> ice_mode(std::uint8_t final, std::string_view parameters) {
  if ((final != 'h' && final != 'l') || !parameters.starts_with('?')) return std::nullopt;
  parameters.remove_prefix(1);
  for (bool more = true; more;) {
    // In ?7;33h the second field matches.
    if (ansi::take_field(parameters, more) == kIceColoursMode) return final == 'h';
  }
  return std::nullopt;
}

}  // namespace vorlix::ansi_tool
