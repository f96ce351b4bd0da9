// The never-waiting writer's hand-over on POSIX: non-blocking writes, or
// poll(2) for room and small pieces on a blocking descriptor
// (console/output_channel.h).
#include "console/output_channel.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "common/system_io.h"

namespace vorlix::console {

namespace {

constexpr std::size_t kPieceOnBlocking = 128;

}  // namespace

struct OutputChannel::State {
  os::Handle fd;
  bool nonblocking;  // the descriptor is in non-blocking mode
};

OutputChannel::OutputChannel(os::Handle h) {
  const int flags = ::fcntl(h, F_GETFL);
  state_ = std::make_unique<State>(State{h, flags >= 0 && (flags & O_NONBLOCK) != 0});
}

OutputChannel::~OutputChannel() = default;

std::ptrdiff_t OutputChannel::take(std::string_view bytes) {
  std::size_t piece = bytes.size();
  if (!state_->nonblocking) {
    for (;;) {
      pollfd p{state_->fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      // No room: nothing now. (A terminal that hung up reports POLLHUP: the
      // write below tells how it failed.)
      if (ready <= 0 || (p.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) == 0) return 0;
      break;
    }
    piece = std::min(piece, kPieceOnBlocking);
  }
  const std::ptrdiff_t n = write_some(state_->fd, bytes.substr(0, piece));
  if (n > 0) return n;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  if (n == 0) errno = EIO;
  return -1;
}

bool OutputChannel::has_room() const {
  pollfd p{state_->fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void OutputChannel::wait_for_room(std::chrono::milliseconds most) const {
  pollfd p{state_->fd, POLLOUT, 0};
  (void)::poll(&p, 1, static_cast<int>(most.count()));
}

bool OutputChannel::write_all(std::string_view bytes) {
  return vorlix::write_all(state_->fd, bytes);
}

}  // namespace vorlix::console
