// The configuration as vorlix-check reads it: its text, read once, its lines
// as the door's line reader gives them, and the door's own lookup over that
// text, so that every value is found exactly where the door finds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix::check {

class ConfigFile {
 public:
  // Reads the file at path. Nothing, with reason set to what stops the
  // door (or the reading), when it is no regular file or cannot be read.
  static std::optional<ConfigFile> load(const std::string& path, std::string& reason);

  struct Line {
    std::size_t number;  // 1-based
    std::string text;    // without its line end and carriage returns
  };
  // Every line up to the end of the text (a Ctrl-Z ends it).
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  // The whole file, Ctrl-Z and what follows it included.
  [[nodiscard]] std::string_view bytes() const { return bytes_; }

  struct Value {
    std::string text;  // the whole value, uncut
    std::size_t line;  // its key line
  };
  // The value the door gets for key in section (first header of section,
  // first key line of key in it, a repeat of the section searched when a
  // body lacks the key), or nothing when the door finds none.
  [[nodiscard]] std::optional<Value> lookup(std::string_view section, std::string_view key) const;

  // The line of the first header of section, or nothing.
  [[nodiscard]] std::optional<std::size_t> first_header(std::string_view section) const;

 private:
  std::string bytes_;
  std::vector<Line> lines_;
};

// What the door keeps of a value read into a buffer of size bytes: at most
// size - 1 bytes, up to the first zero byte.
std::string door_buffer(std::string_view value, std::size_t size);

}  // namespace vorlix::check
