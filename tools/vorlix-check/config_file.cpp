#include "config_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/file_info.h"
#include "common/system_io.h"
#include "profile/fd_io.h"
#include "profile/line_reader.h"
#include "profile/profile_scan.h"
#include "rules/paths.h"
#include "utf8.h"

namespace vorlix::check {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfText = 26;  // Ctrl-Z
constexpr std::size_t kNone = std::string::npos;
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// The pass over the file's bytes, under the line rules of the door's line
// reader (profile/line_reader.h): a line feed ends a line, carriage returns
// are dropped wherever they stand, the first Ctrl-Z ends the text, and a
// last line without a line feed counts when it holds anything but carriage
// returns. Of the line being read it keeps at most kKept bytes, and of the
// rest only what the checks ask: its length, its first '=', its last byte
// and where its blanks end.
class ConfigFile::Scanner {
 public:
  explicit Scanner(ConfigFile& file) : file_(file) {}

  // The next bytes of the file, in any pieces.
  void feed(std::string_view bytes) {
    if (at_start_) {
      // The byte order mark: the first three bytes of the file.
      const std::size_t n = std::min(bytes.size(), 3 - start_.size());
      start_.append(bytes.substr(0, n));
      if (start_.size() == 3) {
        file_.byte_order_mark_ = start_ == "\xEF\xBB\xBF";
        at_start_ = false;
      }
    }
    for (const char c : bytes) {
      decode(static_cast<unsigned char>(c));
      if (ended_) {
        // What stands after the Ctrl-Z is never read; it matters only
        // whether it is more than blanks, line ends and further Ctrl-Zs.
        if (!hidden_ && !is_blank(c) && c != kLineFeed && c != kCarriageReturn && c != kEndOfText) {
          hidden_ = true;
          file_.ctrl_z_line_ = ctrl_z_line_;
        }
      } else if (c == kLineFeed) {
        end_line();
      } else if (c == kEndOfText) {
        if (length_ > 0) end_line();
        ended_ = true;
        ctrl_z_line_ = line_number_;
      } else if (c != kCarriageReturn) {
        text_byte(c);
      }
      // Past the Ctrl-Z too, for the lines of what decode() finds there.
      if (c == kLineFeed) ++line_number_;
    }
  }

  // The end of the file.
  void finish() {
    if (!ended_ && length_ > 0) end_line();
    // Only now that the buffer grows no more can the lines view it: each
    // line's bytes follow the previous line's.
    const char* next = file_.kept_.data();
    for (Line& line : file_.lines_) {
      line.start = next;
      next += line.text().size();
    }
    // A sequence cut off by the end of the file is no UTF-8 either.
    if (decoder_.in_sequence() && !file_.encoding_.not_utf8_line)
      file_.encoding_.not_utf8_line = sequence_line_;
  }

 private:
  void text_byte(char c) {
    if (length_ < kKept) text_[length_] = c;
    if (c == '=' && equals_ == kNone) equals_ = length_;
    if (length_ == 0) first_ = c;
    last_ = c;
    if (!is_blank(c)) {
      if (solid_first_ == kNone) {
        solid_first_ = length_;
        solid_front_ = c;
      }
      solid_last_ = length_;
      solid_back_ = c;
    }
    ++length_;
  }

  void end_line() {
    const bool header = length_ >= 2 && first_ == '[' && last_ == ']';
    const bool trimmed_header = solid_first_ != kNone && solid_last_ > solid_first_ &&
                                solid_front_ == '[' && solid_back_ == ']';
    if ((length_ > 0 && first_ == '[') || equals_ != kNone || trimmed_header) {
      file_.kept_.insert(file_.kept_.end(), text_.begin(),
                         text_.begin() + static_cast<std::ptrdiff_t>(std::min(length_, kKept)));
      file_.lines_.push_back(Line{line_number_, nullptr, length_, equals_, header, trimmed_header});
    }
    length_ = 0;
    equals_ = solid_first_ = solid_last_ = kNone;
  }

  // The file's bytes as UTF-8, all of them (iconv reads past a Ctrl-Z).
  void decode(unsigned char byte) {
    ConfigFile::Encoding& found = file_.encoding_;
    if (found.not_utf8_line && found.no_cp437_line) return;
    if (!decoder_.in_sequence()) sequence_line_ = line_number_;
    auto step = decoder_.feed(byte);
    if (step == Utf8Decoder::Step::broken) {
      if (!found.not_utf8_line) found.not_utf8_line = sequence_line_;
      sequence_line_ = line_number_;
      step = decoder_.feed(byte);
    }
    if (step == Utf8Decoder::Step::invalid) {
      if (!found.not_utf8_line) found.not_utf8_line = line_number_;
    } else if (step == Utf8Decoder::Step::character && !found.no_cp437_line &&
               !has_cp437_form(decoder_.code_point())) {
      found.no_cp437_line = sequence_line_;
      found.no_cp437 = decoder_.code_point();
    }
  }

  ConfigFile& file_;
  bool at_start_ = true;
  std::string start_;  // the file's first bytes, up to three
  bool ended_ = false;
  bool hidden_ = false;
  std::size_t ctrl_z_line_ = 0;
  Utf8Decoder decoder_;
  std::size_t sequence_line_ = 1;  // where the sequence being decoded began

  std::size_t line_number_ = 1;     // of the line being read; every line feed counts
  std::array<char, kKept> text_{};  // the start of the line being read
  std::size_t length_ = 0;
  std::size_t equals_ = kNone;
  char first_ = 0;
  char last_ = 0;
  // The first and last bytes that are no blank or tab, and where they are.
  std::size_t solid_first_ = kNone;
  std::size_t solid_last_ = kNone;
  char solid_front_ = 0;
  char solid_back_ = 0;
};

std::string_view ConfigFile::Line::section_name() const {
  const std::string_view t = text();
  return whole() ? t.substr(1, t.size() - 2) : t.substr(1);
}

std::string_view ConfigFile::Line::key() const {
  return text().substr(0, std::min(equals, kKept));
}

std::optional<ConfigFile> ConfigFile::load(const std::string& path, std::string& reason) {
  // The door takes only a regular file (symbolic links followed) as its
  // configuration.
  if (!rules::is_regular_file(path)) {
    FileInfo info;
    reason = !file_info(path.c_str(), info) ? std::strerror(errno) : "it is not a regular file";
    return std::nullopt;
  }
  const UniqueFd fd = profile::open_regular_for_reading(path.c_str());
  if (!fd) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  ConfigFile file;
  Scanner scanner(file);
  std::vector<char> block(kBlockSize);
  for (;;) {
    const std::ptrdiff_t n = read_some(fd.get(), block);
    if (n < 0) {
      reason = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    scanner.feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
  }
  scanner.finish();
  // The library's index over the same open file: its lines seen through
  // blocks of kKept bytes, far more than any name or value the door asks
  // for.
  if (!rewind(fd.get())) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  profile::LineReader reader(fd.get(), kKept, profile::LongLines::kInPieces);
  file.index_ = profile::ProfileIndex(reader);
  if (file.index_.failed()) {
    reason = std::strerror(reader.error());
    return std::nullopt;
  }
  return file;
}

std::optional<ConfigFile::Value> ConfigFile::lookup(std::string_view section,
                                                    std::string_view key) const {
  const auto value = index_.find(section, key);
  if (!value) return std::nullopt;
  return Value{std::string(value->text), value->length, value->line};
}

std::string door_buffer(std::string_view value, std::size_t size) {
  std::vector<char> buffer(size);
  profile::fill_value_buffer(value, buffer.data(), static_cast<std::int16_t>(size));
  return buffer.data();
}

}  // namespace vorlix::check
