// What vorlix-preview puts in the place of the caller, the clock and the
// operator's screen, so that the door's own presenter runs without a
// caller and without waiting:
//   - RecordingDevice: the caller's line; keeps every byte the caller would
//     receive, always has a carrier, never fails;
//   - RecordingClock: notes each pause (its length and how many bytes the
//     caller had received when it began) and returns at once;
//   - MessageTerminal: the operator's screen on standard output, showing
//     only the door's own messages (see below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/terminal.h"
#include "console/text_terminal.h"
#include "doorlink/line_device.h"

namespace vorlix::preview {

// One run as the caller would see it.
struct Transcript {
  struct Pause {
    std::size_t received = 0;  // bytes the caller had when the pause began
    std::uint16_t ms = 0;
  };
  std::string received;  // every byte sent to the caller, in order
  std::vector<Pause> pauses;
};

class RecordingDevice final : public doorlink::LineDevice {
 public:
  explicit RecordingDevice(Transcript& transcript) : transcript_(transcript) {}
  int write_all(std::span<const char> bytes) override {
    transcript_.received.append(bytes.data(), bytes.size());
    return 0;
  }
  int drain() override { return 0; }
  int carrier() override { return 1; }
  int close() override { return 0; }

 private:
  Transcript& transcript_;
};

class RecordingClock final : public console::Clock {
 public:
  explicit RecordingClock(Transcript& transcript) : transcript_(transcript) {}
  void pause_ms(std::uint16_t ms) override {
    transcript_.pauses.push_back({transcript_.received.size(), ms});
  }

 private:
  Transcript& transcript_;
};

// The door writes its messages as console print framed by plain line
// breaks (an operator message: a line break, the message, a line break).
// This terminal shows on a text output, as the door's console does when
// its standard output is no terminal, the plain printing and the console
// print that follows it, until the console next clears, changes the cursor
// or brings it into place (which every display code and every pause does).
// The strings of the presentation are console print too, but never follow
// plain printing, so they are left to the pictures: standard output shows
// the door's messages alone.
class MessageTerminal final : public console::Terminal {
 public:
  explicit MessageTerminal(int fd) : text_(fd) {}

  void plain_text(std::string_view bytes) override {
    text_.plain_text(bytes);
    in_message_ = true;
  }
  void console_text(std::string_view bytes) override {
    if (in_message_) text_.console_text(bytes);
  }
  void clear(std::uint8_t /*attr*/) override { in_message_ = false; }
  void clear_to_eol(int /*x*/, int /*y*/, std::uint8_t /*attr*/) override { in_message_ = false; }
  void cursor_shape(console::CursorShape /*shape*/) override { in_message_ = false; }
  void sync_cursor(int /*x*/, int /*y*/) override { in_message_ = false; }
  void flush() override { text_.flush(); }

 private:
  console::TextTerminal text_;
  bool in_message_ = false;
};

}  // namespace vorlix::preview
