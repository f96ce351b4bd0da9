#include "support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>

#include "base/cp437.h"

namespace vorlix::testing {

namespace {

// The terminal's colour indexes 0-7 put red in bit 0 and blue in bit 2; PC
// colour numbers the other way round. The swap is its own inverse.
constexpr int swap_red_blue(int c) {
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

int pc_colour(const VTermColor& c, bool is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return kDefaultColour;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return kOtherColour;
  const int idx = c.indexed.idx;
  return (idx & 8) | swap_red_blue(idx & 7);
}

void append_utf8(std::string& s, char32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

const char* shape_name(console::CursorShape s) {
  switch (s) {
    case console::CursorShape::hidden:
      return "hidden";
    case console::CursorShape::block:
      return "block";
    case console::CursorShape::underline:
      return "underline";
  }
  return "?";
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::uint8_t TermCell::attribute() const {
  const int f = fg == kDefaultColour ? console::kLightGray : (fg < 0 ? 0 : fg);
  const int b = bg == kDefaultColour ? console::kBlack : (bg < 0 ? 0 : bg);
  std::uint8_t a =
      console::make_attribute(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(b));
  if (blink) a |= console::kBlinkBit;
  return a;
}

std::uint8_t cp437_from_code_point(char32_t cp) {
  if (cp == U' ') return ' ';  // 0x00 is drawn as a space too; 0x20 is the space
  for (int b = 1; b < 256; ++b) {
    if (base::kCp437CodePoints[static_cast<std::size_t>(b)] == cp)
      return static_cast<std::uint8_t>(b);
  }
  return 0;
}

struct VtermScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int width = 0;
  int height = 0;
  bool cursor_visible = true;
  int bells = 0;
  std::string replies;

  static int on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<Impl*>(user)->cursor_visible = val->boolean != 0;
    return 1;
  }
  static int on_bell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  static void on_output(const char* s, size_t len, void* user) {
    static_cast<Impl*>(user)->replies.append(s, len);
  }

  inline static const VTermScreenCallbacks kCallbacks = {
      nullptr,          // damage
      nullptr,          // moverect
      nullptr,          // movecursor
      &on_settermprop,  // settermprop
      &on_bell,         // bell
      nullptr,          // resize
      nullptr,          // sb_pushline
      nullptr,          // sb_popline
  };

  Impl(int w, int h) : width(std::clamp(w, 1, 1000)), height(std::clamp(h, 1, 1000)) {
    vt = vterm_new(height, width);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &on_output, this);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &kCallbacks, this);
    vterm_screen_reset(screen, 1);
    cursor_visible = true;
  }
  ~Impl() { vterm_free(vt); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

VtermScreen::VtermScreen(int width, int height) : impl_(std::make_unique<Impl>(width, height)) {}
VtermScreen::~VtermScreen() = default;
VtermScreen::VtermScreen(VtermScreen&&) noexcept = default;
VtermScreen& VtermScreen::operator=(VtermScreen&&) noexcept = default;

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

int VtermScreen::width() const {
  return impl_->width;
}
int VtermScreen::height() const {
  return impl_->height;
}

TermCell VtermScreen::cell(int x, int y) const {
  VTermScreenCell c{};
  TermCell out;
  if (vterm_screen_get_cell(impl_->screen, VTermPos{y - 1, x - 1}, &c) == 0) return out;
  out.code_point = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.cp437 = cp437_from_code_point(out.code_point);
  out.fg = pc_colour(c.fg, true);
  out.bg = pc_colour(c.bg, false);
  out.blink = c.attrs.blink != 0;
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  return out;
}

std::string VtermScreen::text(int y) const {
  std::string s;
  for (int x = 1; x <= impl_->width; ++x) append_utf8(s, cell(x, y).code_point);
  return s;
}

int VtermScreen::cursor_x() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.col + 1;
}

int VtermScreen::cursor_y() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return pos.row + 1;
}

bool VtermScreen::cursor_visible() const {
  return impl_->cursor_visible;
}
int VtermScreen::bells() const {
  return impl_->bells;
}
const std::string& VtermScreen::replies() const {
  return impl_->replies;
}

console::Screen VtermScreen::to_screen() const {
  console::Screen s;
  s.width = impl_->width;
  s.height = impl_->height;
  s.cells.reserve(static_cast<std::size_t>(s.width * s.height));
  for (int y = 1; y <= s.height; ++y) {
    for (int x = 1; x <= s.width; ++x) {
      const TermCell c = cell(x, y);
      s.cells.push_back(console::Cell{c.cp437, c.attribute()});
    }
  }
  s.x = cursor_x();
  s.y = cursor_y();
  s.attr = console::kNormalAttribute;
  s.shape = impl_->cursor_visible ? console::CursorShape::underline : console::CursorShape::hidden;
  return s;
}

console::Screen as_terminal_shows(console::Screen model) {
  for (auto& c : model.cells) {
    if (c.ch == 0) c.ch = ' ';
  }
  model.attr = console::kNormalAttribute;
  if (model.shape == console::CursorShape::block) model.shape = console::CursorShape::underline;
  return model;
}

std::string dump(const console::Screen& s) {
  std::ostringstream out;
  out << s.width << "x" << s.height << ", cursor " << s.x << "," << s.y << ", attribute "
      << kHex[s.attr >> 4] << kHex[s.attr & 15] << ", cursor shape " << shape_name(s.shape) << "\n";
  if (s.cells.size() != static_cast<std::size_t>(s.width * s.height)) {
    out << "(" << s.cells.size() << " cells)\n";
    return out.str();
  }
  const auto rows = [&](const char* title, auto put) {
    out << title << "\n";
    for (int y = 1; y <= s.height; ++y) {
      std::string line;
      for (int x = 1; x <= s.width; ++x) put(line, s.at(x, y));
      out << (y < 10 ? "  " : y < 100 ? " " : "") << y << "|" << line << "|\n";
    }
  };
  rows("text:", [](std::string& l, console::Cell c) {
    std::string_view g = base::cp437_glyph(c.ch);
    l.append(g);
  });
  rows("foreground (low digit of the attribute):",
       [](std::string& l, console::Cell c) { l += kHex[c.attr & 15]; });
  rows("background + blink (high digit of the attribute):",
       [](std::string& l, console::Cell c) { l += kHex[c.attr >> 4]; });
  return out.str();
}

std::string describe_differences(const console::Screen& a, const console::Screen& b,
                                 int max_cells) {
  std::ostringstream out;
  if (a.width != b.width || a.height != b.height) {
    out << "size " << a.width << "x" << a.height << " vs " << b.width << "x" << b.height << "\n";
    return out.str();
  }
  if (a.x != b.x || a.y != b.y)
    out << "cursor " << a.x << "," << a.y << " vs " << b.x << "," << b.y << "\n";
  if (a.attr != b.attr)
    out << "attribute " << kHex[a.attr >> 4] << kHex[a.attr & 15] << " vs " << kHex[b.attr >> 4]
        << kHex[b.attr & 15] << "\n";
  if (a.shape != b.shape)
    out << "cursor shape " << shape_name(a.shape) << " vs " << shape_name(b.shape) << "\n";
  if (a.cells.size() != b.cells.size()) {
    out << a.cells.size() << " cells vs " << b.cells.size() << "\n";
    return out.str();
  }
  int shown = 0;
  int total = 0;
  for (int y = 1; y <= a.height; ++y) {
    for (int x = 1; x <= a.width; ++x) {
      const console::Cell ca = a.at(x, y);
      const console::Cell cb = b.at(x, y);
      if (ca == cb) continue;
      ++total;
      if (shown++ >= max_cells) continue;
      out << "cell " << x << "," << y << ": '" << base::cp437_glyph(ca.ch) << "' "
          << kHex[ca.attr >> 4] << kHex[ca.attr & 15] << " vs '" << base::cp437_glyph(cb.ch) << "' "
          << kHex[cb.attr >> 4] << kHex[cb.attr & 15] << "\n";
    }
  }
  if (total > max_cells) out << "... " << total << " cells differ in all\n";
  return out.str();
}

}  // namespace vorlix::testing

namespace vorlix::console {
void PrintTo(const Screen& s, std::ostream* os) {
  *os << "\n" << testing::dump(s);
}
}  // namespace vorlix::console
