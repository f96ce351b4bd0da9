// The configuration as vorlix-check reads it: one pass over the file under
// the door's line rules, keeping of each line only what a check can need,
// and the index of the profile library over the same file (profile_index.h),
// the one the door's own reading uses, so that every value is found exactly
// where the door finds it.
//
// Memory does not grow with a line's length: of a line the first kKept
// bytes are kept, with its true length, and only of lines that a check looks
// at (lines that begin with '[', hold '=' or look like a header behind
// blanks); every other line is counted and forgotten. A kept line costs a
// record of 40 bytes and its kept bytes (all in one buffer), so a 200 MB line
// is reported as long without being held. The index reads in pieces of kKept
// bytes too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_index.h"

namespace vorlix::check {

class ConfigFile {
 public:
  // How much of a line is kept. Far more than any name the door asks for,
  // and more than a short key plus the largest buffer the door reads a
  // value into (256 bytes), so every lookup and every value as the door
  // keeps it is exact.
  static constexpr std::size_t kKept = 1024;

  // Reads the file at path. Nothing, with reason set to what stops the
  // door (or the reading), when it is no regular file or cannot be read.
  static std::optional<ConfigFile> load(const std::string& path, std::string& reason);

  // The lines view the kept bytes: a move keeps them, a copy would not.
  ConfigFile(ConfigFile&&) = default;
  ConfigFile& operator=(ConfigFile&&) = default;
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;
  ~ConfigFile() = default;

  // A line that matters, as the door's line reader gives it (line end and
  // carriage returns dropped).
  struct Line {
    std::size_t number;   // 1-based
    const char* start;    // its first kKept bytes (text() gives them)
    std::size_t length;   // the length of its whole text
    std::size_t equals;   // where its first '=' is, or npos
    bool header;          // '[' first and ']' last: a section header
    bool trimmed_header;  // a header once the blanks and tabs around it go

    // The kept bytes.
    [[nodiscard]] std::string_view text() const { return {start, length < kKept ? length : kKept}; }
    [[nodiscard]] bool whole() const { return length <= kKept; }
    // The line begins with '[' and so ends the section body above it.
    [[nodiscard]] bool ends_body() const { return length > 0 && start[0] == '['; }
    // The name between the brackets of a header (its start when the line
    // is longer than what is kept).
    [[nodiscard]] std::string_view section_name() const;
    // The key of a line that holds '=' (its start when the key is longer
    // than what is kept).
    [[nodiscard]] std::string_view key() const;
  };
  // The lines that begin with '[', hold '=' or are a header behind blanks,
  // in order, up to the end of the text (a Ctrl-Z ends it).
  [[nodiscard]] const std::deque<Line>& lines() const { return lines_; }

  // The file begins with a UTF-8 byte order mark.
  [[nodiscard]] bool byte_order_mark() const { return byte_order_mark_; }
  // The line of the first Ctrl-Z when anything but blanks and line ends
  // stands after it (what the door never reads), or nothing.
  [[nodiscard]] std::optional<std::size_t> hidden_after_ctrl_z() const { return ctrl_z_line_; }

  // How the file would fare in iconv -f UTF-8 -t CP437 (lines counted as
  // an editor counts them, over the whole file): the first line holding
  // bytes that are no UTF-8, and the first character that has no code page
  // 437 form, with its line.
  struct Encoding {
    std::optional<std::size_t> not_utf8_line;
    std::optional<std::size_t> no_cp437_line;
    char32_t no_cp437 = 0;
  };
  [[nodiscard]] const Encoding& encoding() const { return encoding_; }

  struct Value {
    std::string text;    // its first bytes: all of it when length == text.size()
    std::size_t length;  // the whole value's length
    std::size_t line;    // its key line
  };
  // The value the door gets for key in section (first header of section,
  // first key line of key in it, a repeat of the section searched when a
  // body lacks the key), or nothing when the door finds none.
  [[nodiscard]] std::optional<Value> lookup(std::string_view section, std::string_view key) const;

  // The line of the first header of section, or nothing.
  [[nodiscard]] std::optional<std::size_t> first_header(std::string_view section) const {
    return index_.first_header(section);
  }

  // The lookups as the door's functions take them (the ports of [PORTS]).
  [[nodiscard]] const profile::ProfileIndex& index() const { return index_; }

 private:
  ConfigFile() = default;
  class Scanner;

  std::vector<char> kept_;  // the kept bytes of every line in lines_, in order
  // A deque: no line is ever copied while the file is read.
  std::deque<Line> lines_;
  profile::ProfileIndex index_;
  bool byte_order_mark_ = false;
  std::optional<std::size_t> ctrl_z_line_;
  Encoding encoding_;
};

// What the door keeps of a value read into a buffer of size bytes: at most
// size - 1 bytes, up to the first zero byte.
std::string door_buffer(std::string_view value, std::size_t size);

}  // namespace vorlix::check
