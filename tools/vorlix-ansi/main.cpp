// vorlix-ansi: shows ANSI art files with the library's two interpreters.
// See docs/vorlix-ansi.1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/cell_renderer.h"
#include "ansi/console_player.h"
#include "command_line.h"
#include "common/write_all.h"
#include "console/local_console.h"
#include "picture_output.h"

namespace {

using vorlix::ansi_tool::Action;
using vorlix::ansi_tool::Request;

constexpr int kUsageError = 64;   // EX_USAGE
constexpr int kOutputError = 74;  // EX_IOERR

void report(const std::string& path, std::uint8_t result) {
  if (result == vorlix::ansi::kArtCannotOpen)
    std::fprintf(stderr, "vorlix-ansi: %s: cannot open the file\n", path.c_str());
  else if (result == vorlix::ansi::kArtReadError)
    std::fprintf(stderr, "vorlix-ansi: %s: read error\n", path.c_str());
}

// The terminal is not touched at all when the file cannot be opened, so a
// mistyped name leaves the screen and the cursor as they were.
int play(const Request& request) {
  {
    const vorlix::ansi::ArtFile probe(request.path.c_str());
    if (!probe.is_open()) {
      report(request.path, vorlix::ansi::kArtCannotOpen);
      return vorlix::ansi::kArtCannotOpen;
    }
  }
  std::uint8_t result = 0;
  {
    // Going out of scope, the local console finishes the terminal: its own
    // colours again and a visible cursor, the cells and the cursor kept.
    vorlix::console::LocalConsole local(STDOUT_FILENO, STDIN_FILENO);
    result = vorlix::ansi::play_ansi_file(request.path.c_str(), local.console());
  }
  report(request.path, result);
  return result;
}

int render(const Request& request) {
  std::vector<std::uint8_t> cells(2 * static_cast<std::size_t>(request.width) *
                                  static_cast<std::size_t>(request.height));
  const std::uint8_t result = vorlix::ansi::render_ansi_to_buffer(
      request.path.c_str(), cells.data(), static_cast<std::uint8_t>(request.width),
      static_cast<std::uint8_t>(request.height));
  if (result == vorlix::ansi::kArtCannotOpen) {
    report(request.path, result);
    return result;
  }
  std::string picture;
  if (request.raw)
    picture.assign(cells.begin(), cells.end());
  else if (isatty(STDOUT_FILENO))
    picture = vorlix::ansi_tool::coloured_picture(cells, request.width, request.height);
  else
    picture = vorlix::ansi_tool::text_picture(cells, request.width, request.height);
  // A picture that does not reach its file (a full disk) is a failure.
  if (!vorlix::write_all(STDOUT_FILENO, picture)) {
    std::fprintf(stderr, "vorlix-ansi: cannot write the picture: %s\n", std::strerror(errno));
    return kOutputError;
  }
  report(request.path, result);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Request request;
  std::string error;
  if (!vorlix::ansi_tool::parse_command_line(args, request, error)) {
    std::fprintf(stderr, "vorlix-ansi: %s\n%.*s", error.c_str(),
                 static_cast<int>(vorlix::ansi_tool::kUsage.size()),
                 vorlix::ansi_tool::kUsage.data());
    return kUsageError;
  }
  switch (request.action) {
    case Action::help:
      std::fwrite(vorlix::ansi_tool::kUsage.data(), 1, vorlix::ansi_tool::kUsage.size(), stdout);
      return 0;
    case Action::version:
      std::printf("vorlix-ansi %s\n", VORLIX_VERSION);
      return 0;
    case Action::play:
      return play(request);
    case Action::render:
      return render(request);
  }
  return kUsageError;
}
