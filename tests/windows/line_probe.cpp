// line_probe: the door's caller's line alone, for the tests under wine of
// what a whole run shows too slowly or not at all (a stall limit of a
// second, a write that waits for room, the pause's precision).
//
//   line_probe [--stall MS] LINE ACTION...
//
// LINE is door32 (the line DOOR32.SYS in the current folder names, as the
// door reads it: comm type 0, 1 or 2 and its handle), stdio (the standard
// output), null, or device:PATH. The line is opened first; then each
// ACTION runs in turn and reports one line on standard error, with the
// milliseconds it took:
//   write:TEXT     TEXT to the line, flushed       "write 0 12 ms"
//   flood:N        N bytes X in 512-byte writes    "flood stalled 1001 ms"
//   pause:MS       a watched pause                 "pause full 30 ms" / "pause ended 45 ms"
//   carrier        the carrier test                "carrier 1 0 ms"
//   close          the close                       "close 0 0 ms"
// Results are 0, lost (kCarrierLost), stalled (kLineStalled) or the errno
// of a failure. A line that does not open ends the probe with "open
// failed ERRNO" and exit code 1; otherwise it ends with 0.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "doorlink/line_device.h"

namespace {

using vorlix::doorlink::LineDevice;
using vorlix::doorlink::LineTarget;
using Clock = std::chrono::steady_clock;

std::string result_name(int r) {
  if (r == vorlix::doorlink::kCarrierLost) return "lost";
  if (r == vorlix::doorlink::kLineStalled) return "stalled";
  return std::to_string(r);
}

// The target of DOOR32.SYS's first two lines.
LineTarget door32_target() {
  std::ifstream file("DOOR32.SYS", std::ios::binary);
  std::string comm;
  std::string handle;
  std::getline(file, comm);
  std::getline(file, handle);
  const int type = std::atoi(comm.c_str());
  if (type == 0) return {};
  return {type == 2 ? LineTarget::Kind::socket : LineTarget::Kind::terminal,
          {},
          static_cast<vorlix::os::Handle>(std::strtoll(handle.c_str(), nullptr, 10))};
}

class LineWatch final : public vorlix::base::PauseWatch {
 public:
  explicit LineWatch(LineDevice& line) : line_(line) {}
  [[nodiscard]] Hangup hangup() const override { return line_.hangup_poll(); }
  bool caller_present() override { return line_.carrier() != 0; }

 private:
  LineDevice& line_;
};

}  // namespace

int main(int argc, char** argv) {
  // The reports' lines end in LF alone, as the test reads them.
  (void)_setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  vorlix::doorlink::LineOptions options;
  if (args.size() >= 2 && args[0] == "--stall") {
    options.stall_limit = std::chrono::milliseconds(std::atoi(std::string(args[1]).c_str()));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return 2;
  LineTarget target;
  if (args[0] == "door32") {
    target = door32_target();
  } else if (args[0] == "stdio") {
    target.kind = LineTarget::Kind::standard_output;
  } else if (args[0].starts_with("device:")) {
    target = {LineTarget::Kind::device, std::string(args[0].substr(7)), vorlix::os::kNoHandle};
  }
  vorlix::base::reduce_timer_slack();
  const std::unique_ptr<LineDevice> line = vorlix::doorlink::open_line(target, options);
  if (!line) {
    std::fprintf(stderr, "open failed %d\n", errno);
    return 1;
  }
  vorlix::base::MonotonicClock clock;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view action = args[i].substr(0, args[i].find(':'));
    const std::string value = args[i].find(':') == std::string_view::npos
                                  ? ""
                                  : std::string(args[i].substr(action.size() + 1));
    const auto start = Clock::now();
    std::string result;
    if (action == "write") {
      int r = line->write_all(value);
      if (r == 0) r = line->drain();
      result = result_name(r);
    } else if (action == "flood") {
      const std::string piece(512, 'X');
      int r = 0;
      for (long left = std::atol(value.c_str()); left > 0 && r == 0; left -= 512)
        r = line->write_all(piece);
      result = result_name(r);
    } else if (action == "pause") {
      LineWatch watch(*line);
      const bool full =
          clock.watched_pause_ms(static_cast<std::uint16_t>(std::atoi(value.c_str())), watch);
      result = full ? "full" : "ended";
    } else if (action == "carrier") {
      result = std::to_string(line->carrier());
    } else if (action == "close") {
      result = std::to_string(line->close());
    } else {
      result = "unknown";
    }
    const auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::fprintf(stderr, "%.*s %s %.1f ms\n", static_cast<int>(action.size()), action.data(),
                 result.c_str(), took);
    std::fflush(stderr);
  }
  return 0;
}
