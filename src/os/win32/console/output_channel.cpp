// How the never-waiting writer hands bytes to the operator's console, on
// Windows.
#include "console/output_channel.h"

#include "common/system_io.h"

namespace vorlix::console {

struct OutputChannel::State {
  os::Handle h;
};

OutputChannel::OutputChannel(os::Handle h) : state_(std::make_unique<State>(State{h})) {}

OutputChannel::~OutputChannel() = default;

std::ptrdiff_t OutputChannel::take(std::string_view bytes) {
  // Windows: hands the bytes to the channel's own writing thread and takes
  // what fits its queue, so that a console frozen by a QuickEdit selection
  // never holds the door. Until then the write is made here, and may wait.
  const std::ptrdiff_t n = write_some(state_->h, bytes);
  return n;
}

bool OutputChannel::has_room() const {
  // Windows: the writing thread is idle.
  return true;
}

void OutputChannel::wait_for_room(std::chrono::milliseconds /*most*/) const {
  // Windows: waits on the writing thread's idle event.
}

}  // namespace vorlix::console
