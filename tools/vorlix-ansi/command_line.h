// The command line of vorlix-ansi:
//
//   vorlix-ansi play FILE
//   vorlix-ansi render FILE [--width W] [--height H] [--raw]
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
  int height = 25;
  bool raw = false;
};

inline constexpr std::string_view kUsage =
    "usage: vorlix-ansi play FILE\n"
    "       vorlix-ansi render FILE [--width W] [--height H] [--raw]\n";

// Reads the arguments after the program name. Gives false, with a message
// saying what is wrong, for a command line that is not understood.
bool parse_command_line(const std::vector<std::string_view>& args, Request& request,
                        std::string& error);

}  // namespace vorlix::ansi_tool
