// A terminal that keeps the text the console was given, the way a
// non-terminal standard output shows it: plain bytes as they are, console
// print as its CP437 bytes. Lets a test read the operator's messages.
#pragma once

#include <string>

#include "console/terminal.h"

namespace vorlix::testing {

class RecordingTerminal final : public console::Terminal {
 public:
  void console_text(std::string_view bytes) override { text += bytes; }
  void plain_text(std::string_view bytes) override { text += bytes; }
  std::string text;
};

}  // namespace vorlix::testing
