// The two screens of a run, driven as one: the caller's line and the
// operator's console. As DisplayTarget does for one display code, this
// object takes every piece of a colour step (display codes, the cursor's
// place, the string) to both sides; the caller's bytes collect in the
// line's buffer and the operator's changes in the console's, and flush()
// hands each side its whole step in one write. The run flushes before every
// carrier test, every pause, every message and the end, so the caller's
// byte stream is the same as if each piece were flushed on its own, and
// each step still reaches the caller before the pause after it.
//
// Operator messages are events of this object: shown on the console in the
// message style and handed to the observer as they are (vorlix-preview
// prints them).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "doorlink/remote_line.h"
#include "presenter/door.h"

namespace vorlix::presenter {

class BothScreens {
 public:
  BothScreens(console::Console& console, const MessageObserver& observer)
      : console_(console), observer_(observer) {}
  BothScreens(const BothScreens&) = delete;
  BothScreens& operator=(const BothScreens&) = delete;
  ~BothScreens() = default;

  // The caller's line from now on (null once it is closed).
  void attach(doorlink::RemoteLine* line) { line_ = line; }

  // A display code on both sides (see display::apply_display_code).
  void display_code(std::string_view name);
  // The cursor to column x, row y: the console's go-to (positions count
  // modulo 256 there) and ESC[y;xH to the caller, the numbers as given.
  void place(std::int16_t x, std::int16_t y);
  // Text at the cursor: console print, and the same bytes to the caller.
  void text(std::string_view bytes);

  // Hands the caller's pending bytes to the line in one write (and waits
  // until they left), then brings the operator's screen up to date in one
  // write. False when the caller's line is gone (the critical error).
  bool flush();

  // Shows an operator message on the console (white on blue between plain
  // line breaks, the colours put back after it; the carrier message clears
  // the console in black first) and tells the observer.
  void message(const OperatorMessage& message);

 private:
  console::Console& console_;
  const MessageObserver& observer_;
  doorlink::RemoteLine* line_ = nullptr;
};

}  // namespace vorlix::presenter
