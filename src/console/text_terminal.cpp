#include "console/text_terminal.h"

#include <cstdint>

#include "base/cp437.h"

namespace vorlix::console {

void TextTerminal::console_text(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 7 || b == 8 || b == 10 || b == 13)
      out_.append(c);
    else
      out_.append(base::cp437_glyph(b));
  }
}

}  // namespace vorlix::console
