// The command line of vorlix-ansi:
//
//   vorlix-ansi play FILE
//   vorlix-ansi render FILE [--width W] [--height H|auto] [--raw]
//                           [--png OUT.png] [--ice | --no-ice]
//   vorlix-ansi --help | --version
//
// Options may come before or after FILE, as "--name value" or
// "--name=value"; "--" ends the options. The render options are a table
// (command_line.cpp), so a new option is one more row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlix::ansi_tool {

enum class Action { play, render, help, version };

struct Request {
  Action action = Action::help;
  std::string path;
  // render
  int width = 80;
  bool width_given = false;  // else the SAUCE record's width, or 80
  int height = 25;           // 1 to ansi::kTallestCanvas
  bool height_auto = false;  // as tall as the art drew
  bool raw = false;
  std::string png_path;  // empty: no PNG
  bool ice = false;
  bool ice_given = false;  // --ice or --no-ice; else the art's ESC[?33h, then SAUCE
};

inline constexpr std::string_view kUsage =
    "usage: vorlix-ansi play FILE\n"
    "       vorlix-ansi render FILE [--width W] [--height H|auto] [--raw]\n"
    "                               [--png OUT.png] [--ice | --no-ice]\n";

// Reads the arguments after the program name. Gives false, with a message
// saying what is wrong, for a command line that is not understood.
bool parse_command_line(const std::vector<std::string_view>& args, Request& request,
                        std::string& error);

}  // namespace vorlix::ansi_tool
