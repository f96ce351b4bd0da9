// vorlix-preview: runs the presentation of a door configuration through the
// door's own presenter, without a caller and without waiting, and draws
// what the caller would see: an animated GIF whose frames are the colour
// steps and whose delays are the configured pauses, and a PNG of the last
// frame. See docs/vorlix-preview.1.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/handles.h"
#include "common/path_names.h"
#include "common/standard_output.h"
#include "common/temp_files.h"
#include "console/console.h"
#include "frames.h"
#include "picture/picture_file.h"
#include "presenter/door.h"
#include "recording.h"
#include "rules/paths.h"

namespace {

constexpr int kUsageError = 64;  // EX_USAGE, as the other tools of the door
constexpr int kOutputError = vorlix::kExitOutputError;

constexpr std::string_view kUsage =
    "usage: vorlix-preview [CONFIG] [--dir DIR] [-D FILE] [--gif OUT.gif] [--png OUT.png]\n"
    "Runs the door's presentation without a caller and without waiting, and draws\n"
    "what the caller would see.\n"
    "  CONFIG         the configuration (default: vorlix.CTL beside this program,\n"
    "                 the one the door installed here as vorlix reads)\n"
    "  --dir DIR      the folder the BBS starts the door in: relative paths of the\n"
    "                 configuration are taken from it (default: the current folder)\n"
    "  -D FILE        the door information file the host names with the door's -D\n"
    "                 (also --dropfile FILE), taken from DIR as the door takes it\n"
    "  --gif OUT.gif  the animation: a frame for every colour step, looping\n"
    "  --png OUT.png  the last frame (at least one of --gif and --png)\n"
    "  --help         this text;  --version  the version\n"
    "Exit status: 0 pictures written, 1 the door stopped with its message (on\n"
    "standard output), 64 a wrong command line, 74 a picture not written.\n";

// What is wrong and the usage's first line, the synopsis; --help tells the rest.
int usage_error(const std::string& message) {
  const std::string_view synopsis = kUsage.substr(0, kUsage.find('\n') + 1);
  std::fprintf(stderr, "vorlix-preview: %s\n%.*s", message.c_str(),
               static_cast<int>(synopsis.size()), synopsis.data());
  return kUsageError;
}

std::string absolute(const std::string& folder, const std::string& path) {
  return path.empty() || vorlix::is_absolute_path(path) ? path : folder + "/" + path;
}

struct Request {
  std::string config;
  bool have_config = false;
  std::string dir;
  bool have_dir = false;
  std::string dropfile;
  std::string gif;
  std::string png;
};

struct ValueOption {
  std::string_view name;
  std::string Request::*value;
};
constexpr std::array<ValueOption, 5> kValueOptions = {{
    {"--dir", &Request::dir},
    {"-D", &Request::dropfile},
    {"--dropfile", &Request::dropfile},
    {"--gif", &Request::gif},
    {"--png", &Request::png},
}};

// 0 to go on; otherwise the exit status (help, version, usage error).
int parse(int argc, char** argv, Request& request) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--help" || arg == "-h") {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return -1;
      }
      if (arg == "--version") {
        std::printf("vorlix-preview (Vorlix) %s\n", VORLIX_VERSION);
        return -1;
      }
      std::string_view value;
      bool inline_value = false;
      if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inline_value = true;
      }
      const ValueOption* option = nullptr;
      for (const ValueOption& o : kValueOptions)
        if (o.name == arg) option = &o;
      if (option == nullptr) return usage_error("unknown option " + std::string(arg));
      if (!inline_value) {
        if (++i >= argc) return usage_error(std::string(arg) + " needs a value");
        value = argv[i];
      }
      if (value.empty()) return usage_error(std::string(arg) + " needs a value");
      std::string& target = request.*(option->value);
      if (!target.empty()) return usage_error(std::string(arg) + " given twice");
      target = std::string(value);
      continue;
    }
    if (request.have_config) return usage_error("only one configuration at a time");
    request.config = std::string(arg);
    request.have_config = true;
  }
  request.have_dir = !request.dir.empty();
  if (request.gif.empty() && request.png.empty())
    return usage_error("nothing to write: give --gif, --png or both");
  return 0;
}

bool write_or_tell(const std::string& path, const std::string& bytes) {
  if (const int err = vorlix::picture::write_picture_file(path, bytes); err != 0) {
    std::fprintf(stderr, "vorlix-preview: cannot write %s: %s\n", path.c_str(), std::strerror(err));
    return false;
  }
  return true;
}

// Both pictures are made before either is written.
int write_pictures(const Request& request, const vorlix::preview::Transcript& transcript) {
  std::string gif;
  std::string png;
  std::string error;
  if (!request.gif.empty() && !vorlix::preview::draw_animation(transcript, gif, error)) {
    std::fprintf(stderr, "vorlix-preview: cannot make the GIF animation: %s\n", error.c_str());
    return kOutputError;
  }
  if (!request.png.empty() && !vorlix::preview::draw_last_frame(transcript, png, error)) {
    std::fprintf(stderr, "vorlix-preview: cannot make the PNG image: %s\n", error.c_str());
    return kOutputError;
  }
  if (!request.gif.empty() && !write_or_tell(request.gif, gif)) return kOutputError;
  if (!request.png.empty() && !write_or_tell(request.png, png)) return kOutputError;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vorlix::remove_temp_files_on_signals();
  Request request;
  if (const int status = parse(argc, argv, request); status != 0) {
    if (status > 0) return status;
    // The help or the version is the answer: it must have reached its file.
    return vorlix::close_standard_output("vorlix-preview") ? 0 : kOutputError;
  }

  // Every path of the command line is the user's, taken from the folder the
  // preview was started in; the configuration's own are the door's.
  const std::string started_in = vorlix::rules::current_folder();
  const std::string config =
      absolute(started_in, request.have_config
                               ? request.config
                               : vorlix::rules::default_configuration(argc > 0 ? argv[0] : ""));
  request.gif = absolute(started_in, request.gif);
  request.png = absolute(started_in, request.png);
  if (request.have_dir && !vorlix::change_current_folder(request.dir.c_str())) {
    std::fprintf(stderr, "vorlix-preview: cannot use the folder %s: %s\n", request.dir.c_str(),
                 std::strerror(errno));
    return 1;
  }

  vorlix::preview::Transcript transcript;
  int result = 0;
  {
    vorlix::preview::MessagePrinter messages(vorlix::standard_output());
    vorlix::preview::RecordingClock clock(transcript);
    vorlix::console::Terminal pictures_only;  // the screens are drawn from the caller's bytes
    vorlix::console::Console console({80, 25}, pictures_only, clock);
    vorlix::presenter::Platform platform(console);
    platform.config_path = config;
    platform.message_shown = [&messages](const vorlix::presenter::OperatorMessage& message) {
      messages.show(message);
    };
    platform.open_line = [&transcript](const vorlix::doorlink::LineTarget& /*line*/) {
      return std::make_unique<vorlix::preview::RecordingDevice>(transcript);
    };
    // The caller's bytes are recorded as code page 437, whatever CHARSET
    // says: a UTF-8 caller sees the same characters, and the renderer
    // reads code page 437.
    // The door file of -D goes to the door's own command line, which plans
    // the call as the host's would.
    std::vector<const char*> door_argv = {argc > 0 ? argv[0] : "vorlix-preview", "--charset=CP437"};
    if (!request.dropfile.empty())
      door_argv.insert(door_argv.end(), {"-D", request.dropfile.c_str()});
    door_argv.push_back(nullptr);
    result = vorlix::presenter::run_door(static_cast<int>(door_argv.size()) - 1, door_argv.data(),
                                         platform);
    console.finish();
  }
  // The door stopped with its message, now on standard output: as on a call,
  // the run is over, and no picture is written.
  if (result != 0) return result;
  return write_pictures(request, transcript);
}
