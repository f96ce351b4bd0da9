#include "support/door_files.h"

namespace vorlix::testing {

namespace {

// lines lines, CR LF ended: the given text at its line, "line N" elsewhere.
std::string numbered_lines(int lines, const std::vector<std::pair<int, std::string>>& given) {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    std::string line = "line " + std::to_string(n);
    for (const auto& [at, value] : given)
      if (at == n) line = value;
    text += line + "\r\n";
  }
  return text;
}

}  // namespace

std::string door_file(const std::string& port, const std::string& graphics, int lines) {
  return numbered_lines(lines, {{4, port}, {10, graphics}});
}

std::string door_sys(const std::string& port, const std::string& graphics, int lines) {
  return numbered_lines(lines, {{1, port}, {20, graphics}});
}

std::string door32(const std::string& comm, const std::string& handle, const std::string& emulation,
                   int lines) {
  return numbered_lines(lines, {{1, comm}, {2, handle}, {10, emulation}});
}

std::string StringSection::render(int number, std::string_view line_end) const {
  const std::string end(line_end);
  std::string s = "[STRING_" + std::to_string(number) + "]" + end;
  s += "DELAY_COLORS=" + delay_colors + end;
  s += "STRING=" + text + end;
  s += "COLORS=" + std::to_string(colours.size()) + end;
  s += "XPOS=" + xpos + end;
  s += "YPOS=" + ypos + end;
  for (std::size_t m = 1; m <= colours.size(); ++m) {
    s += "FGCOLOR_" + std::to_string(m) + "=" + colours[m - 1].first + end;
    s += "BGCOLOR_" + std::to_string(m) + "=" + colours[m - 1].second + end;
  }
  s += "DELAY_STRINGS=" + delay_strings + end;
  return s;
}

std::string string_section(int n, const std::string& text, int x, int y,
                           const std::vector<std::pair<std::string, std::string>>& colours,
                           int delay_colors, int delay_strings) {
  const StringSection section{
      std::to_string(delay_colors), text, std::to_string(x), std::to_string(y), colours,
      std::to_string(delay_strings)};
  return section.render(n);
}

}  // namespace vorlix::testing
