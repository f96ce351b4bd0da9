#include "doorlink/remote_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/cp437.h"

namespace vorlix::doorlink {

namespace {

// The errors after which the line is gone for good, whatever we retry.
bool line_is_gone(int error) {
  return error == EIO || error == ENXIO || error == EPIPE || error == ECONNRESET || error == ENODEV;
}

// bytes in UTF-8 into out, which has room for three bytes for each: the
// encoded part of out.
std::span<const char> to_utf8(std::span<const char> bytes, std::span<char> out) {
  std::size_t n = 0;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out[n++] = c;  // display codes, cursor sequences and control bytes as they are
      continue;
    }
    const std::string_view glyph = base::cp437_glyph(b);
    std::memcpy(out.data() + n, glyph.data(), glyph.size());
    n += glyph.size();
  }
  return out.first(n);
}

}  // namespace

RemoteLine::RemoteLine(std::unique_ptr<LineDevice> device) : device_(std::move(device)) {}

RemoteLine::~RemoteLine() {
  (void)close();
}

void RemoteLine::take_error(int error) {
  if (error == kCarrierLost || error == kLineStalled) {
    if (!lost_) stalled_ = error == kLineStalled;
    lost_ = true;
  } else if (line_is_gone(error) && gone_ == 0) {
    gone_ = error;
  }
}

int RemoteLine::hand_over() {
  if (used_ == 0 || !device_) return 0;
  if (lost_ || gone()) {
    used_ = 0;  // nobody to send it to
    return -1;
  }
  std::span<const char> bytes(buffer_.data(), used_);
  if (charset_ == Charset::utf8) bytes = to_utf8(bytes, utf8_);
  const int error = device_->write_all(bytes);
  used_ = 0;
  if (error == 0) return 0;
  take_error(error);
  return -1;
}

void RemoteLine::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kBufferSize - used_;
    std::size_t take = std::min(room, bytes.size());
    // A line end hands the line over at once.
    const auto* end = std::find_if(bytes.data(), bytes.data() + take,
                                   [](char c) { return c == '\n' || c == '\r'; });
    const bool line_end = end != bytes.data() + take;
    if (line_end) take = static_cast<std::size_t>(end - bytes.data()) + 1;
    std::memcpy(buffer_.data() + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
    if (line_end || used_ == kBufferSize) (void)hand_over();
  }
}

int RemoteLine::flush() {
  if (!device_) return -1;
  const int handed = hand_over();
  if (lost_ || gone()) return -1;
  const int error = device_->drain();
  if (error != 0) take_error(error);
  return handed == 0 && error == 0 ? 0 : -1;
}

int RemoteLine::close() {
  if (!device_) return -1;
  (void)hand_over();
  if (lost_ || gone()) device_->discard_pending();
  const int result = device_->close();
  device_.reset();
  return result;
}

int RemoteLine::carrier_detected(char /*port_digit*/) {
  if (lost_ || gone()) return 0;
  return device_ ? device_->carrier() : 0;
}

bool RemoteLine::is_device_of(os::Handle fd) const {
  return device_ && device_->is_device_of(fd);
}

}  // namespace vorlix::doorlink
