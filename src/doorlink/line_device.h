// A device the remote line can be open on, behind a seam: the real one is a
// character device (a serial port, a pseudo-terminal, /dev/null); tests use
// a recording fake.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace vorlix::doorlink {

class LineDevice {
 public:
  LineDevice() = default;
  LineDevice(const LineDevice&) = delete;
  LineDevice& operator=(const LineDevice&) = delete;
  virtual ~LineDevice() = default;

  // Writes every byte, looping over partial writes: 0, or the errno of the
  // failure.
  virtual int write_all(std::span<const char> bytes) = 0;
  // Waits until the written bytes have left the device: 0, or an errno.
  virtual int drain() = 0;
  // 1 while the caller's carrier is present, 0 when it is lost. Never
  // reads from the line, never waits.
  virtual int carrier() = 0;
  // Puts the device's saved settings back and closes it: 0, or -1.
  virtual int close() = 0;
  // True when fd is open on this same device.
  [[nodiscard]] virtual bool is_device_of(int /*fd*/) const { return false; }
};

// Opens a character device as the remote line: O_RDWR | O_NOCTTY, without
// creating anything and without waiting for a carrier. A terminal device is
// set raw at its own speed, with CLOCAL set and HUPCL cleared (closing the
// line must never hang up the caller); its settings are put back at the
// close. Anything but a character device is refused untouched. Gives null
// with errno set when the device cannot be opened.
std::unique_ptr<LineDevice> open_line_device(const std::string& path);

// True when fd is a character device and the two are one and the same device
// (used to keep the operator's screen off a caller's line).
bool same_character_device(int fd_a, int fd_b);

}  // namespace vorlix::doorlink
