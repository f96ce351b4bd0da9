// What vorlix-preview puts in the place of the caller, the clock and the
// operator's screen, so that the door's own presenter runs without a
// caller and without waiting:
//   - RecordingDevice: the caller's line; keeps every byte the caller would
//     receive, always has a carrier, never fails;
//   - RecordingClock: notes each pause (its length and how many bytes the
//     caller had received when it began) and returns at once;
//   - MessagePrinter: the door's operator messages on standard output, as
//     the door's console writes them on an output that is no terminal (the
//     rest of the operator's screen is left to the pictures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "console/text_terminal.h"
#include "doorlink/line_device.h"
#include "presenter/door.h"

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

class RecordingClock final : public base::Clock {
 public:
  explicit RecordingClock(Transcript& transcript) : transcript_(transcript) {}
  void pause_ms(std::uint16_t ms) override {
    transcript_.pauses.push_back({transcript_.received.size(), ms});
  }

 private:
  Transcript& transcript_;
};

// Each operator message the run shows (Platform::message_shown), written as
// the door's console writes it on a text output: its plain line breaks, the
// glyphs of its text as UTF-8, a line break.
class MessagePrinter {
 public:
  explicit MessagePrinter(os::Handle fd) : text_(fd) {}
  void show(const presenter::OperatorMessage& message) {
    text_.plain_text(message.clears_screen ? "\n\n" : "\n");
    for (const std::string_view part : {message.before, message.inserted, message.after})
      text_.console_text(part);
    text_.plain_text("\n");
    text_.flush();
  }

 private:
  console::TextTerminal text_;
};

}  // namespace vorlix::preview
