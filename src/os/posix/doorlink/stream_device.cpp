// The remote line on a socket or a pipe: a host that hands the door its
// caller's connection, or connects the door's standard output to it.
//
// There is no terminal to set and nothing to drain: a write that has
// returned has handed its bytes to the kernel. The carrier is the other
// end's state, seen with poll(2) and never by reading: a socket's peer that
// closed or reset the connection (POLLRDHUP, POLLHUP, POLLERR), a pipe whose
// reading end is closed (POLLERR). What the caller typed stays unread in the
// socket, for the host to read after the door.

#include <poll.h>

#include <string>
#include <utility>

#include "os/posix/common/shutdown.h"
#include "os/posix/doorlink/devices.h"
#include "os/posix/doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

constexpr char kTelnetIac = static_cast<char>(255);

class StreamDevice final : public LineDevice {
 public:
  StreamDevice(OwnDescriptor own, StreamKind kind, bool telnet, const LineOptions& options)
      : own_(std::move(own)), kind_(kind), telnet_(telnet) {
    line_.fd = own_.fd.get();
    line_.nonblocking = own_.nonblocking;
    line_.socket = kind == StreamKind::socket;
    line_.hangup_events = hangup_poll().events;
    line_.stall_limit = options.stall_limit;
    shutdown::watch_caller_line(line_.fd, nullptr);
  }
  StreamDevice(const StreamDevice&) = delete;
  StreamDevice& operator=(const StreamDevice&) = delete;
  ~StreamDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    std::string_view out(bytes.data(), bytes.size());
    if (telnet_ && out.find(kTelnetIac) != std::string_view::npos) {
      // The telnet escape: a data byte 255 goes out as 255 255.
      escaped_.clear();
      for (const char c : out) {
        escaped_.push_back(c);
        if (c == kTelnetIac) escaped_.push_back(c);
      }
      out = escaped_;
    }
    return write_watched(line_, out);
  }

  int drain() override { return shutdown::hangup_seen() ? kCarrierLost : 0; }

  int carrier() override {
    if (shutdown::hangup_seen()) return 0;
    const bool socket = kind_ == StreamKind::socket;
    const auto gone = static_cast<short>(socket ? (POLLRDHUP | POLLHUP | POLLERR) : POLLERR);
    pollfd p{line_.fd, static_cast<short>(socket ? (POLLOUT | POLLRDHUP) : POLLOUT), 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & gone) != 0) return 0;
    return 1;
  }

  [[nodiscard]] HangupPoll hangup_poll() const override {
    // The same events as carrier() looks at: a socket's peer that closed
    // or reset (POLLRDHUP, POLLHUP, POLLERR), a pipe without its reader.
    return {line_.fd, static_cast<short>(kind_ == StreamKind::socket ? POLLRDHUP : 0)};
  }

  int close() override { return own_.close(true); }

  [[nodiscard]] bool is_device_of(os::Handle fd) const override { return own_.is_open_on(fd); }

  [[nodiscard]] std::chrono::milliseconds stall_limit() const override { return line_.stall_limit; }

 private:
  OwnDescriptor own_;
  StreamKind kind_;
  bool telnet_;
  LineFd line_;
  std::string escaped_;
};

}  // namespace

std::unique_ptr<LineDevice> adopt_stream(OwnDescriptor own, StreamKind kind, bool telnet,
                                         const LineOptions& options) {
  return std::make_unique<StreamDevice>(std::move(own), kind, telnet, options);
}

}  // namespace vorlix::doorlink
