/*
 * Turns script text into calls on a console, and converts screens to and from a text form.
 * run_script cuts the script into lines and hands each to run_line, which picks the operation by
 * its first word and decodes the rest as escaped text or as numbers. Errors travel back as
 * strings, where an empty one means success, and the first error ends the run. screen_to_text and
 * screen_from_text are a matching pair, so a change to the layout in one needs the same change in
 * the other.
 */
#include "console_script.h"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <vector>

#include "common/hex_escape.h"

namespace vorlix::testing {

namespace {

// Gives -1 for a character that is no hex digit, so callers test for a negative value before
// combining digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<long> parse_number(std::string_view s) {
  int base = 10;
  // A bare "0x" is too short for this branch; it is read as decimal, stops at the x and is
  // rejected below.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The end check refuses trailing characters, as in "12a"; ec covers a value too large for long.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps to the character after the backslash; a backslash that ends the text has none and
    // fails.
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 't':
        out += '\t';
        break;
      case 'e':
        out += '\x1b';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        // i stands on the x here, so both digits must lie at i + 1 and i + 2. For \xfe they give
        // 15 * 16 + 14 = 254.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hex_digit(s[i + 1]);
        const int lo = hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The views point into s, so its characters must outlive the result.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    // Blanks at the end of s leave i == j, which must not count as a word.
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// One line; an empty string when it ran.
std::string run_line(console::Console& c, std::string_view line) {
  // Only the first space separates, so further spaces belong to the text: "print" followed by two
  // spaces and x prints a blank, then x.
  const std::size_t space = line.find(' ');
  const std::string_view op = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);

  if (op == "print" || op == "plain") {
    const auto text = unescape(rest);
    if (!text) return "bad escape";
    if (op == "print")
      c.print(*text);
    else
      c.plain(*text);
    return {};
  }
  if (op == "cls" || op == "eol" || op == "flush" || op == "finish") {
    if (!rest.empty()) return "takes no arguments";
    if (op == "cls") c.clear_screen();
    if (op == "eol") c.clear_to_eol();
    if (op == "flush") c.flush();
    if (op == "finish") c.finish();
    return {};
  }
  const auto args = words(rest);
  std::vector<long> n;
  for (const auto a : args) {
    const auto v = parse_number(a);
    if (!v) return "bad number";
    n.push_back(*v);
  }
  // Keeps the low eight bits: 259 becomes 3 and -1 becomes 255.
  const auto u8 = [](long v) { return static_cast<std::uint8_t>(v & 0xFF); };
  if (op == "goto") {
    if (n.size() != 2) return "needs two numbers";
    c.go_to(u8(n[0]), u8(n[1]));
    return {};
  }
  if (n.size() != 1) return "needs one number";
  if (op == "fg") {
    c.set_foreground(u8(n[0]));
  } else if (op == "bg") {
    c.set_background(u8(n[0]));
  } else if (op == "attr") {
    c.set_attribute(u8(n[0]));
  } else if (op == "shape") {
    c.set_cursor_shape(u8(n[0]));
  } else if (op == "pause") {
    // Checked instead of wrapped, since the 16-bit cast would turn 65536 into no pause at all.
    if (n[0] < 0 || n[0] > 65535) return "pause out of range";
    c.pause(static_cast<std::uint16_t>(n[0]));
  } else {
    return "unknown operation";
  }
  return {};
}

}  // namespace

std::string run_script(console::Console& console, std::string_view script) {
  int number = 0;
  while (!script.empty()) {
    // Skipped lines count too, so a reported number matches the line's place in the script.
    ++number;
    const std::size_t nl = script.find('\n');
    std::string_view line = script.substr(0, nl);
    // Moves past the line before it is examined, so that the continue below can't loop on it
    // forever.
    script = nl == std::string_view::npos ? std::string_view{} : script.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    const std::string error = run_line(console, line);
    if (!error.empty())
      return "line " + std::to_string(number) + ": " + error + ": " + std::string(line);
  }
  return {};
}

std::string escape_bytes(std::string_view bytes) {
  return hex_escaped(bytes, '!');  // a blank too, so that words stay apart
}

std::string screen_to_text(const console::Screen& s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::ostringstream out;
  out << s.width << ' ' << s.height << ' ' << s.x << ' ' << s.y << ' ' << int{s.attr} << ' '
      << static_cast<int>(s.shape) << '\n';
  for (int y = 1; y <= s.height; ++y) {
    for (int x = 1; x <= s.width; ++x) {
      const console::Cell c = s.at(x, y);
      // High digit first: character 0x41 with attribute 0x1E is written as 411e.
      out << kHex[c.ch >> 4] << kHex[c.ch & 15] << kHex[c.attr >> 4] << kHex[c.attr & 15];
    }
    out << '\n';
  }
  return out.str();
}

std::optional<console::Screen> screen_from_text(std::string_view text) {
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  const auto head = words(text.substr(0, nl));
  if (head.size() != 6) return std::nullopt;
  long v[6] = {};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto n = parse_number(head[i]);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  console::Screen s;
  s.width = static_cast<int>(v[0]);
  s.height = static_cast<int>(v[1]);
  s.x = static_cast<int>(v[2]);
  s.y = static_cast<int>(v[3]);
  s.attr = static_cast<std::uint8_t>(v[4]);
  // The shape must be known to lie in 0 to 2 before it is cast to the enum.
  if (s.width < 1 || s.height < 1 || v[5] < 0 || v[5] > 2) return std::nullopt;
  s.shape = static_cast<console::CursorShape>(v[5]);
  std::string_view rest = text.substr(nl + 1);
  for (int y = 1; y <= s.height; ++y) {
    const std::size_t end = rest.find('\n');
    const std::string_view row = rest.substr(0, end);
    // Catches missing rows as well: once the text runs out, row is empty, while width is at least
    // 1.
    if (row.size() != static_cast<std::size_t>(s.width) * 4) return std::nullopt;
    for (std::size_t i = 0; i < row.size(); i += 4) {
      int d[4];
      for (int k = 0; k < 4; ++k) {
        d[k] = hex_digit(row[i + static_cast<std::size_t>(k)]);
        if (d[k] < 0) return std::nullopt;
      }
      s.cells.push_back(console::Cell{static_cast<std::uint8_t>(d[0] * 16 + d[1]),
                                      static_cast<std::uint8_t>(d[2] * 16 + d[3])});
    }
    // The last row may lack its line feed; text after the final row is ignored.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  return s;
}

}  // namespace vorlix::testing
