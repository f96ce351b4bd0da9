#include "ansi/console_player.h"

#include <string_view>

#include "ansi/commands.h"

namespace vorlix::ansi {

namespace {

// Positions that can be handed to the console at all (it takes 8 bits).
constexpr int kMaxConsoleSide = 255;

// The console as a sink of carry_out: 0-based coordinates outside, the
// console's 1-based ones inside.
class ConsoleSink {
 public:
  // The colour texts this reading has met, and their rules.
  ColourMemo& colour_memo() { return colour_memo_; }

  explicit ConsoleSink(console::Console& console) : console_(console) {
    const console::WindowInfo info = console.window_info();
    attr_ = info.attribute;
    width_ = info.width;
    height_ = info.height;
  }

  void text(std::span<const std::uint8_t> bytes) {
    console_.print(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  [[nodiscard]] int column() const { return console_.where_x() - 1; }
  [[nodiscard]] int row() const { return console_.where_y() - 1; }
  [[nodiscard]] int last_column() const { return width_ - 1; }
  [[nodiscard]] int last_row() const { return height_ - 1; }

  // Off the screen, the cursor stays. The range test comes before the
  // narrowing, so a position never wraps around onto the screen.
  void move_to(int column, int row) {
    const int x = column + 1;
    const int y = row + 1;
    if (x < 1 || x > kMaxConsoleSide || y < 1 || y > kMaxConsoleSide) return;
    console_.go_to(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  }

  void erase_display() { console_.clear_screen(); }
  void erase_line() { console_.clear_to_eol(); }

  [[nodiscard]] std::uint8_t attribute() const { return attr_; }
  void set_attribute(std::uint8_t a) {
    attr_ = a;
    console_.set_attribute(a);
  }

  void save_position() {
    saved_x_ = console_.where_x();
    saved_y_ = console_.where_y();
  }
  // Before any save this is column 0, row 0: off the screen.
  void restore_position() { move_to(saved_x_ - 1, saved_y_ - 1); }

 private:
  console::Console& console_;
  std::uint8_t attr_ = console::kNormalAttribute;
  int width_ = 80;
  int height_ = 25;
  int saved_x_ = 0;
  int saved_y_ = 0;
  ColourMemo colour_memo_;
};
static_assert(ArtSink<ConsoleSink> && !TextConsumer<CommandHandler<ConsoleSink>>);

}  // namespace

std::uint8_t play_ansi_file(const char* path, console::Console& console) {
  ArtFile file(path);
  return play_ansi_file(file, console);
}

std::uint8_t play_ansi_file(ArtFile& file, console::Console& console) {
  if (!file.is_open()) return kArtCannotOpen;
  ConsoleSink sink(console);
  return interpret_file(file, sink);
}

std::uint8_t play_ansi_bytes(std::span<const std::uint8_t> bytes, console::Console& console) {
  ConsoleSink sink(console);
  SequenceReader reader;
  interpret(reader, bytes, sink);
  return kArtDone;
}

}  // namespace vorlix::ansi
