#include "presenter/door_fixture.h"

#include <cerrno>
#include <stdexcept>

#include "base/cp437.h"

namespace vorlix::testing {

std::string line_name(const doorlink::LineTarget& target) {
  using Kind = doorlink::LineTarget::Kind;
  switch (target.kind) {
    case Kind::null_device:
      return "/dev/null";
    case Kind::device:
      return target.path;
    case Kind::standard_output:
      return "STDIO";
    case Kind::socket:
      return "socket " + std::to_string(target.fd);
    case Kind::terminal:
      return "terminal " + std::to_string(target.fd);
  }
  return {};
}

DoorTest::DoorTest() : program(dir.file("VORLIX.EXE")) {
  platform.open_line =
      [this](const doorlink::LineTarget& target) -> std::unique_ptr<doorlink::LineDevice> {
    const std::string path = line_name(target);
    opened.push_back(path);
    for (const auto& r : refuse) {
      if (r == path) {
        errno = ENOENT;
        return nullptr;
      }
    }
    return std::make_unique<FakeLineDevice>(line);
  };
}

void DoorTest::write_config(const std::vector<std::pair<std::string, std::string>>& main,
                            const std::vector<StringSection>& sections, const std::string& extra) {
  std::string text = "[MAIN]\r\n";
  for (const auto& [key, value] : main) text += key + "=" + value + "\r\n";
  text += "\r\n[PORTS]\r\nCOM1=/fake/com1\r\n\r\n";
  for (std::size_t i = 0; i < sections.size(); ++i) text += sections[i].render(int(i) + 1) + "\r\n";
  text += extra;
  dir.write("VORLIX.CTL", text);
}

void DoorTest::write_standard_config(const std::vector<StringSection>& sections) {
  write_config({{"STRINGANZ", std::to_string(sections.size())},
                {"DOORINFO", dir.file("DORINFO1.DEF")},
                {"STARTCLS", "N"}},
               sections);
}

void DoorTest::write_door(const std::string& port, const std::string& graphics) {
  dir.write("DORINFO1.DEF", door_file(port, graphics));
}

int DoorTest::run(const std::vector<std::string>& options) {
  std::vector<const char*> argv{program.c_str()};
  for (const auto& o : options) argv.push_back(o.c_str());
  return presenter::run_door(static_cast<int>(argv.size()), argv.data(), platform);
}

std::string cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = lead;
    std::size_t extra = 0;
    if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    }
    for (std::size_t k = 1; k <= extra; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    for (std::size_t b = 0; b < 256 && !found; ++b) {
      if (base::kCp437CodePoints[b] == cp) {
        out += static_cast<char>(b);
        found = true;
      }
    }
    if (!found && cp < 0x20) {
      out += static_cast<char>(cp);  // control bytes stand for themselves
      found = true;
    }
    if (!found) throw std::invalid_argument("not in code page 437");
  }
  return out;
}

std::string row_text(const console::Screen& s, int y) {
  std::string row;
  for (int x = 1; x <= s.width; ++x) row += static_cast<char>(s.at(x, y).ch);
  return row;
}

}  // namespace vorlix::testing
