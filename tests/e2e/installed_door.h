// The real door program installed in a temporary folder the way an operator
// installs it: a copy (or link) of the binary, its configuration beside it,
// a door information file, and optionally a pseudo-terminal as the caller's
// line on COM1.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/door_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vorlix::testing {

// The UTF-8 text of CP437 bytes, as a non-terminal standard output shows it.
std::string utf8(std::string_view cp437_bytes);
// The CP437 bytes of UTF-8 text.
std::string cp437_of(std::string_view utf8_text);

class InstalledDoor {
 public:
  // Copies the built door (or the program given) into a fresh folder as
  // `name`.
  explicit InstalledDoor(const std::string& name = "VORLIX.EXE", const std::string& program = {});

  [[nodiscard]] const TempDir& dir() const { return dir_; }
  [[nodiscard]] std::string path() const { return dir_.file(name_); }

  void write_config(const std::string& text) const;
  void write_door_file(const std::string& port, const std::string& graphics) const;

  // A configuration of [MAIN] lines, [PORTS] COM1 = com1 (when given) and
  // the rest as it stands.
  static std::string config(const std::string& main_lines, const std::string& com1,
                            const std::string& rest);

  ProcessResult run(const std::vector<std::string>& args = {}, int stdout_fd = -1) const;
  ProcessOptions options(const std::vector<std::string>& args = {}) const;

 private:
  TempDir dir_;
  std::string name_;
};

// The settings of the terminal at path (opened without becoming its
// controlling terminal, without waiting for a carrier).
termios settings_of(const std::string& tty);

// Equal as the door must leave a caller's line: everything but HUPCL, which
// the door clears so that closing the line never hangs up the caller.
void expect_same_settings(const termios& before, const termios& after, const char* what);

// A free TCP port on loopback, for a server of a test's own.
int free_port();

// Waits until something listens on the TCP port, on loopback or on every
// address, as the kernel's table of sockets shows it, so that a client
// started next is not refused by a server still starting. Connecting to
// find out would use up the one call a server without fork accepts, and be
// a call of its own to one that forks.
bool wait_for_listener(int port,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

// The pieces a colour step sends the caller, and the closing code.
std::string step_bytes(const std::string& fg, const std::string& bg, int row, int col,
                       const std::string& text);
extern const std::string kEndBytes;

}  // namespace vorlix::testing
