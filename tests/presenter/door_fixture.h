// A door run inside the test process: its configuration and door
// information file in a temporary folder, the console model with a recording
// terminal, a fake clock and a fake caller's line.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "presenter/door.h"
#include "support/door_files.h"
#include "support/fake_clock.h"
#include "support/fake_line.h"
#include "support/recording_terminal.h"
#include "support/temp_dir.h"

namespace vorlix::testing {

class DoorTest : public ::testing::Test {
 protected:
  DoorTest();

  // The configuration beside the program: [MAIN] from `main` (key order
  // kept), [PORTS] COM1 mapped to a fake device, then the sections.
  void write_config(const std::vector<std::pair<std::string, std::string>>& main,
                    const std::vector<StringSection>& sections, const std::string& extra = "");
  // The usual configuration: one section, the door file in the folder.
  void write_standard_config(const std::vector<StringSection>& sections = {StringSection{}});
  void write_door(const std::string& port, const std::string& graphics);

  int run(const std::vector<std::string>& options = {});

  // What the local console was given, as CP437 bytes.
  [[nodiscard]] const std::string& local_text() const { return terminal.text; }
  [[nodiscard]] const console::Screen& screen() const { return console.screen(); }

  TempDir dir;
  FakeClock clock;
  RecordingTerminal terminal;
  console::Console console{{80, 25}, terminal, clock};
  std::shared_ptr<LineLog> line = std::make_shared<LineLog>();
  // The lines the door opened, and those that fail to open: a device by
  // its path ("/dev/null" in local mode), "STDIO", "socket N", "terminal N".
  std::vector<std::string> opened;
  std::vector<std::string> refuse;
  presenter::Platform platform{console};
  std::string program;
};

// How the fixture names a line the door opens (see DoorTest::opened).
std::string line_name(const doorlink::LineTarget& target);

// The CP437 bytes of UTF-8 text (every character must be in code page 437).
std::string cp437(std::string_view utf8);

// Row y (1-based) of the console as CP437 text.
std::string row_text(const console::Screen& s, int y);

}  // namespace vorlix::testing
