/*
 * Turns the program's arguments into a Request, or into a message saying what is wrong. The first
 * argument picks the command; for play and render the rest goes through one shared loop, which
 * looks options up in the table it is handed and lets the matching row write into the request.
 * Parsing stops at the first error, and the request may by then be partly filled, so its fields
 * count only after a true result.
 */
#include "command_line.h"

#include <array>
#include <charconv>
#include <span>

#include "ansi/cell_canvas.h"

namespace vorlix::ansi_tool {

namespace {

// A buffer side: a decimal number from 1 to largest, nothing else.
bool parse_side(std::string_view text, int& side, int largest) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "80x", where the conversion stops at the x; ec covers text without a
  // number and values too big for int. The side is written only once all tests pass.
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > largest)
    return false;
  side = value;
  return true;
}

bool parse_height(std::string_view text, Request& r) {
  if (text == "auto") {
    r.height_auto = true;
    return true;
  }
  // The last --height wins: without this reset, "--height auto --height 50" would stay automatic.
  r.height_auto = false;
  return parse_side(text, r.height, ansi::kTallestCanvas);
}

// One row of an option table. Since apply is a plain function pointer, the lambdas in a row must
// capture nothing.
struct Option {
  std::string_view name;
  bool takes_value;
  // Applies the option to the request; false when its value is wrong.
  bool (*apply)(Request&, std::string_view value);
  std::string_view value_rule;  // what a wrong value is told
};

constexpr std::array<Option, 6> kRenderOptions = {{
    {"--width", true,
     [](Request& r, std::string_view v) {
       r.width_given = true;
       return parse_side(v, r.width, ansi::kWidestCanvas);
     },
     "a number from 1 to 255"},
    {"--height", true, [](Request& r, std::string_view v) { return parse_height(v, r); },
     "a number from 1 to 32767 or auto"},
    {"--png", true,
     [](Request& r, std::string_view v) {
       r.png_path = std::string(v);
       return !v.empty();
     },
     "a file name"},
    {"--ice", false,
     [](Request& r, std::string_view) {
       r.ice = r.ice_given = true;
       return true;
     },
     ""},
    {"--no-ice", false,
     [](Request& r, std::string_view) {
       r.ice = false;
       // Marks an explicit choice, since ice being false is also the default.
       r.ice_given = true;
       return true;
     },
     ""},
    {"--raw", false,
     [](Request& r, std::string_view) {
       r.raw = true;
       return true;
     },
     ""},
}};

const Option* find_option(std::span<const Option> options, std::string_view name) {
  for (const Option& o : options)
    if (o.name == name) return &o;
  return nullptr;
}

// The operands and options of one command: exactly one FILE operand.
bool parse_command(std::span<const std::string_view> args, std::span<const Option> options,
                   Request& request, std::string& error) {
  bool options_ended = false;
  bool have_path = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" is too short for an option and counts as the FILE operand, as does anything after
    // "--".
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      std::string_view value;
      bool has_inline_value = false;
      // Only the first "=" splits, so "--png=a=b.png" names the file a=b.png.
      if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_inline_value = true;
      }
      const Option* option = find_option(options, arg);
      if (option == nullptr) {
        error = "unknown option '" + std::string(arg) + "'";
        return false;
      }
      if (option->takes_value && !has_inline_value) {
        if (i + 1 == args.size()) {
          error = "option '" + std::string(arg) + "' needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like: "--png --raw" names a file "--raw".
        value = args[++i];
      } else if (!option->takes_value && has_inline_value) {
        error = "option '" + std::string(arg) + "' takes no value";
        return false;
      }
      if (!option->apply(request, value)) {
        error = "option '" + std::string(arg) + "' wants " + std::string(option->value_rule) +
                ", not '" + std::string(value) + "'";
        return false;
      }
      continue;
    }
    if (have_path) {
      error = "one FILE only";
      return false;
    }
    request.path = std::string(arg);
    have_path = true;
  }
  if (!have_path) {
    error = "FILE is missing";
    return false;
  }
  return true;
}

}  // namespace

bool parse_command_line(const std::vector<std::string_view>& args, Request& request,
                        std::string& error) {
  if (args.empty()) {
    error = "a command is missing";
    return false;
  }
  const std::string_view command = args[0];
  // The check for empty args above keeps the size from wrapping below zero.
  const std::span<const std::string_view> rest(args.data() + 1, args.size() - 1);
  if (command == "--help" || command == "-h") {
    request.action = Action::help;
    return true;
  }
  if (command == "--version") {
    request.action = Action::version;
    return true;
  }
  if (command == "play") {
    request.action = Action::play;
    // With an empty table, play refuses every option as unknown.
    return parse_command(rest, {}, request, error);
  }
  if (command == "render") {
    request.action = Action::render;
    if (!parse_command(rest, kRenderOptions, request, error)) return false;
    // Tested after the whole line is read, so the order of the two options does not matter.
    if (request.raw && !request.png_path.empty()) {
      error = "--raw and --png are two different outputs: give one";
      return false;
    }
    return true;
  }
  error = "unknown command '" + std::string(command) + "'";
  return false;
}

}  // namespace vorlix::ansi_tool
