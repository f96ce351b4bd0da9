// The console's form on an output that is not a terminal (a pipe, a file, a
// log): nothing but text. Plain printing passes its bytes as they are (a line
// feed stays one line feed); console print passes 7, 8, 10 and 13 as
// themselves and every other byte as the UTF-8 form of its CP437 glyph.
// Colours, cursor moves, clears and cursor shapes write nothing.
#pragma once

#include "console/fd_writer.h"
#include "console/terminal.h"

namespace vorlix::console {

class TextTerminal final : public Terminal {
 public:
  explicit TextTerminal(os::Handle fd) : out_(fd) {}

  void console_text(std::string_view bytes) override;
  void plain_text(std::string_view bytes) override { out_.append(bytes); }
  void flush() override { out_.flush(); }
  [[nodiscard]] bool failed() const override { return out_.failed(); }

 private:
  FdWriter out_;
};

}  // namespace vorlix::console
