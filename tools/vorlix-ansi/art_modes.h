// The modes a piece of art sets for the screen it is shown on, which the
// interpreters read as sequences without effect and vorlix-ansi render
// notes beside them:
//   ESC[?33h  iCE colours on: the blink bit brightens the background;
//   ESC[?33l  iCE colours off: the blink bit blinks.
// These are DEC private modes ("?" before the numbers); 33 may stand among
// other modes of the same sequence (ESC[?7;33h). The last such sequence of
// the art counts, as on a terminal, where the mode applies to the whole
// screen as it is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlix::ansi_tool {

// What a sequence without effect (its final byte and parameter text) says
// of iCE colours: on, off, or nothing.
[[nodiscard]] std::optional<bool> ice_mode(std::uint8_t final, std::string_view parameters);

}  // namespace vorlix::ansi_tool
