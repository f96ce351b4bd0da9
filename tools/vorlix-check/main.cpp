// vorlix-check: tells the operator every mistake in a door configuration,
// one a line as FILE:LINE: error|warning: message, then a summary line.
// Exit status: 0 nothing to report, 1 errors (or a folder it cannot enter),
// 2 only warnings, 64 a wrong command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "checker.h"
#include "common/path_names.h"
#include "common/standard_output.h"
#include "folder_config.h"
#include "report.h"
#include "rules/paths.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vorlix-check [--dir DIR] [-D FILE] [CONFIG]\n"
    "Checks a Vorlix door configuration and prints every problem as FILE:LINE: message.\n"
    "  CONFIG     the configuration (default: the door's in the current folder,\n"
    "             its one .CTL file, or the one beside a program of its name)\n"
    "  --dir DIR  the folder the BBS starts the door in: relative paths of the\n"
    "             configuration are taken from it (default: the current folder)\n"
    "  -D FILE    the door information file the host names with the door's -D\n"
    "             (also --dropfile FILE): checked in place of DOORINFO\n"
    "  --help     this text;  --version  the version\n"
    "Exit status: 0 no problems, 1 errors, 2 only warnings, 64 a wrong command line.\n";

// What is wrong and the usage's first line, the synopsis; --help tells the rest.
int usage_error(const std::string& message) {
  const std::string_view synopsis = kUsage.substr(0, kUsage.find('\n') + 1);
  std::fprintf(stderr, "vorlix-check: %s\n%.*s", message.c_str(), static_cast<int>(synopsis.size()),
               synopsis.data());
  return 64;  // EX_USAGE, as the other tools of the door
}

}  // namespace

int main(int argc, char** argv) {
  std::string config;
  std::string dir;
  std::string dropfile;
  bool have_config = false;
  bool have_dir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return vorlix::close_standard_output("vorlix-check") ? 0 : vorlix::kExitOutputError;
    }
    if (arg == "--version") {
      std::printf("vorlix-check (Vorlix) %s\n", VORLIX_VERSION);
      return vorlix::close_standard_output("vorlix-check") ? 0 : vorlix::kExitOutputError;
    }
    if (arg == "--dir" || arg.starts_with("--dir=")) {
      if (have_dir) return usage_error("--dir given twice");
      if (arg == "--dir") {
        if (++i >= argc) return usage_error("--dir needs a folder");
        dir = argv[i];
      } else {
        dir = std::string(arg.substr(6));
      }
      if (dir.empty()) return usage_error("--dir needs a folder");
      have_dir = true;
    } else if (arg == "-D" || arg == "--dropfile" || arg.starts_with("--dropfile=")) {
      if (!dropfile.empty()) return usage_error(std::string(arg) + " given twice");
      if (arg.starts_with("--dropfile=")) {
        dropfile = std::string(arg.substr(11));
      } else {
        if (++i >= argc) return usage_error(std::string(arg) + " needs a file");
        dropfile = argv[i];
      }
      if (dropfile.empty()) return usage_error("-D needs a file");
    } else if (arg.starts_with("-") && arg != "-") {
      return usage_error("unknown option " + std::string(arg));
    } else {
      if (have_config) return usage_error("only one configuration at a time");
      config = std::string(arg);
      have_config = true;
    }
  }

  if (!have_config) {
    const vorlix::check::FolderConfig here =
        vorlix::check::folder_config(vorlix::rules::current_folder());
    if (here.name.empty()) return usage_error(here.problem);
    config = here.name;
  }

  vorlix::check::Setup setup;
  setup.config_label = config;
  setup.config_path = setup.config_label;
  if (!setup.config_path.empty() && !vorlix::is_absolute_path(setup.config_path))
    setup.config_path = vorlix::rules::current_folder() + "/" + setup.config_path;
  if (have_dir) {
    // Relative paths of the configuration are the door's: taken from the
    // folder it runs in. Go there, so the system resolves them as for the door.
    if (!vorlix::change_current_folder(dir.c_str())) {
      std::fprintf(stderr, "vorlix-check: cannot use the folder %s: %s\n", dir.c_str(),
                   std::strerror(errno));
      return 1;
    }
    setup.dir_label = dir;
  }
  setup.folder = vorlix::rules::current_folder();
  setup.dropfile = dropfile;

  vorlix::check::Report report;
  vorlix::check::check_configuration(setup, report);
  const std::string text = report.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return report.exit_code();
}
