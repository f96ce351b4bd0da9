// Fuzzes the console player. The first five bytes are the console's width
// and height (0 is taken as 1, as the console clamps), the starting cursor
// column and row (off the screen: the top left), and a flag: with bit 0
// set the console draws on a real ANSI terminal writing to /dev/null, so
// that path runs too. The rest is the art.
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "ansi/console_player.h"
#include "base/clock.h"
#include "console/ansi_terminal.h"
#include "console/console.h"
#include "console/terminal.h"

namespace {

class NoClock final : public vorlix::base::Clock {
 public:
  void pause_ms(std::uint16_t /*ms*/) override {}
};

int null_fd() {
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const vorlix::console::Size screen{data[0], data[1]};
  const bool on_ansi_terminal = (data[4] & 1) != 0;
  const std::span<const std::uint8_t> art(data + 5, size - 5);

  NoClock clock;
  vorlix::console::Terminal nothing;
  vorlix::console::AnsiTerminal ansi(null_fd(), screen.width < 1 ? 1 : screen.width,
                                     screen.height < 1 ? 1 : screen.height);
  vorlix::console::Terminal& terminal = on_ansi_terminal ? ansi : nothing;
  vorlix::console::Console console(screen, terminal, clock, data[2], data[3]);

  if (vorlix::ansi::play_ansi_bytes(art, console) != vorlix::ansi::kArtDone) std::abort();
  // The cursor is always on the screen.
  if (console.where_x() < 1 || console.where_x() > console.width() || console.where_y() < 1 ||
      console.where_y() > console.height())
    std::abort();
  console.finish();
  return 0;
}
