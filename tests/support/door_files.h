// What a door is installed with, as the tests and the benchmarks write it:
// the door information file a host writes for each call, and the string
// sections of its configuration.
//
// The door information files have CR LF line ends, the lines the door
// reads at their places and "line N" on every other line N, so that a
// test can cut one short or make it long.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlix::testing {

// DORINFO1.DEF: the port name on line 4, the graphics mode on line 10.
std::string door_file(const std::string& port, const std::string& graphics, int lines = 12);

// DOOR.SYS: the port name on line 1, the graphics mode on line 20.
std::string door_sys(const std::string& port, const std::string& graphics, int lines = 52);

// door32.sys: the comm type on line 1, the handle on line 2, the emulation
// on line 10.
std::string door32(const std::string& comm, const std::string& handle, const std::string& emulation,
                   int lines = 11);

// One [STRING_n] section: DELAY_COLORS, STRING, COLORS (the number of
// colour pairs), XPOS, YPOS, FGCOLOR_m and BGCOLOR_m of every pair,
// DELAY_STRINGS, in that order. The values are text, as a configuration
// holds them, so that a test can write any value, wrong ones included.
struct StringSection {
  std::string delay_colors = "100";
  std::string text = "Hello";
  std::string xpos = "10";
  std::string ypos = "5";
  std::vector<std::pair<std::string, std::string>> colours = {{"FG_RED", "BG_BLUE"},
                                                              {"FG_YELLOW", "BG_BLACK"}};
  std::string delay_strings = "500";

  // The section as section number `number`, every line ended by line_end.
  [[nodiscard]] std::string render(int number, std::string_view line_end = "\r\n") const;
};

// The section of those numbers, CR LF line ends.
std::string string_section(int n, const std::string& text, int x, int y,
                           const std::vector<std::pair<std::string, std::string>>& colours,
                           int delay_colors = 1, int delay_strings = 1);

}  // namespace vorlix::testing
