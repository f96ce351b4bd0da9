// Fuzzes the profile lookup against a plain model of the format, and the
// index of one reading against the lookup.
//
// Input: two bytes for the buffer size, one for the reader's block size,
// then the section name, a zero byte, the key name, a zero byte, and the
// profile text. The scan runs over the text in memory (the same reader and
// scan that get_profile_string runs over a file) and must agree with the
// model, in any block size, whole lines or in pieces (at the least block a
// lookup may use), and fill the buffer exactly as promised. The index built
// over the same readers must find what the scan finds; and on a file that
// holds the text, the index, the cached reading of the file and
// get_profile_string itself must give the same result and the same buffer,
// byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/line_reader.h"
#include "profile/profile.h"
#include "profile/profile_cache.h"
#include "profile/profile_index.h"
#include "profile/profile_scan.h"

namespace {

using vorlix::profile::LineNumbers;
using vorlix::profile::LineReader;
using vorlix::profile::LongLines;

void check(bool ok) {
  if (!ok) std::abort();
}

// The lines of a text, written as plainly as possible: cut at the first
// Ctrl-Z, carriage returns removed, split at every line feed.
std::vector<std::string> model_lines(std::string_view raw) {
  std::string text(raw.substr(0, raw.find('\x1a')));
  std::erase(text, '\r');
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!text.empty() && text.back() != '\n') lines.push_back(current);
  return lines;
}

bool model_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool model_is_header(const std::string& line, std::string_view section) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
         model_equal(std::string_view(line).substr(1, line.size() - 2), section);
}

struct ModelHit {
  std::string value;
  std::size_t line_number;
};

std::optional<ModelHit> model_find_key(const std::vector<std::string>& lines,
                                       std::string_view section, std::string_view key) {
  bool in_section = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      in_section = model_is_header(line, section);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (in_section && eq != std::string::npos && model_equal(line.substr(0, eq), key)) {
      return ModelHit{line.substr(eq + 1), i + 1};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> model_find_section(const std::vector<std::string>& lines,
                                              std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (model_is_header(lines[i], section)) return i + 1;
  }
  return std::nullopt;
}

// A file of this process's own that holds each input's text (on /dev/shm
// when it can), removed at a normal exit.
struct ProfileFile {
  std::string path;
  ProfileFile() {
    char shm[] = "/dev/shm/vorlix-fuzz-lookup.XXXXXX";
    char tmp[] = "/tmp/vorlix-fuzz-lookup.XXXXXX";
    int fd = ::mkstemp(shm);
    path = shm;
    if (fd < 0) {
      fd = ::mkstemp(tmp);
      path = tmp;
    }
    check(fd >= 0);
    ::close(fd);
  }
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile() { (void)::unlink(path.c_str()); }
  void write(std::string_view text) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    check(fd >= 0);
    check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto buffer_size = static_cast<std::int16_t>(((data[0] << 8) | data[1]) % 512 + 1);
  const std::size_t block = data[2] == 0 ? LineReader::kBlockSize : data[2];
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t end_section = rest.find('\0');
  if (end_section == std::string_view::npos) return 0;
  const std::string_view section = rest.substr(0, end_section);
  rest.remove_prefix(end_section + 1);
  const std::size_t end_key = rest.find('\0');
  if (end_key == std::string_view::npos) return 0;
  const std::string_view key = rest.substr(0, end_key);
  const std::string_view text = rest.substr(end_key + 1);

  const std::vector<std::string> lines = model_lines(text);

  // The reader gives the model's lines, whatever the block size.
  {
    LineReader reader(text, block);
    std::string_view line;
    std::size_t n = 0;
    while (reader.next(line)) {
      check(n < lines.size() && line == lines[n]);
      check(reader.line_number() == ++n);
    }
    check(n == lines.size() && !reader.failed());
  }
  // In pieces too: each line's first block, then the rest, never more than
  // a block at a time.
  {
    LineReader reader(text, block, LongLines::kInPieces);
    std::string_view head;
    std::size_t n = 0;
    while (reader.next(head)) {
      check(n < lines.size() && reader.line_number() == n + 1);
      std::string line(head);
      for (std::string_view piece; reader.next_piece(piece);) {
        check(piece.size() <= block);
        line += piece;
      }
      check(reader.line_complete() && line == lines[n] &&
            head.size() == std::min(line.size(), block));
      ++n;
    }
    check(n == lines.size() && !reader.failed());
  }

  const std::optional<ModelHit> expected = model_find_key(lines, section, key);
  const std::size_t least =
      vorlix::profile::lookup_capacity(section, key, static_cast<std::size_t>(buffer_size) - 1);
  const std::size_t pieces = std::max(block, least);
  struct Scan {
    std::size_t block;
    LongLines long_lines;
    LineNumbers numbers = LineNumbers::kCounted;
  };
  // get_profile_string's own reader counts no lines: it must find the same.
  for (const Scan scan :
       {Scan{block, LongLines::kWhole}, Scan{LineReader::kBlockSize, LongLines::kWhole},
        Scan{least, LongLines::kInPieces}, Scan{pieces, LongLines::kInPieces},
        Scan{least, LongLines::kInPieces, LineNumbers::kUncounted}}) {
    LineReader reader(text, scan.block, scan.long_lines, scan.numbers);
    const auto hit = vorlix::profile::find_key(reader, section, key);
    check(hit.has_value() == expected.has_value());
    if (!hit) continue;
    check(hit->line_number == (scan.numbers == LineNumbers::kCounted ? expected->line_number : 0));
    // In pieces the hit holds at least what the buffer takes.
    if (scan.long_lines == LongLines::kWhole) {
      check(hit->value == expected->value);
    } else {
      check(std::string_view(expected->value).starts_with(hit->value) &&
            hit->value.size() >= std::min<std::size_t>(expected->value.size(),
                                                       static_cast<std::size_t>(buffer_size) - 1));
    }

    // Exactly buffer_size bytes, so that AddressSanitizer sees any overrun.
    const auto n = static_cast<std::size_t>(buffer_size);
    auto buffer = std::make_unique<char[]>(n);
    std::memset(buffer.get(), 0x55, n);
    vorlix::profile::fill_value_buffer(hit->value, buffer.get(), buffer_size);
    const std::size_t kept = std::min(expected->value.size(), n - 1);
    check(std::memcmp(buffer.get(), expected->value.data(), kept) == 0);
    for (std::size_t i = kept; i < n; ++i) check(buffer[i] == '\0');
  }

  // The index over the same readers finds what the scan finds, and the
  // first header where find_section finds it.
  const auto section_line = model_find_section(lines, section);
  for (const Scan scan : {Scan{block, LongLines::kWhole}, Scan{pieces, LongLines::kInPieces}}) {
    LineReader reader(text, scan.block, scan.long_lines);
    const vorlix::profile::ProfileIndex index(reader);
    const auto value = index.find(section, key);
    check(value.has_value() == expected.has_value() && !index.failed());
    check(index.first_header(section) == section_line);
    if (!value) continue;
    check(value->line == expected->line_number && value->length == expected->value.size());
    check(std::string_view(expected->value).starts_with(value->text));
    if (scan.long_lines == LongLines::kWhole) check(value->text.size() == expected->value.size());
  }

  // On a file, the index, the cached reading and get_profile_string agree
  // to the byte; exactly buffer_size bytes each, for AddressSanitizer.
  static const ProfileFile file;
  file.write(text);
  const vorlix::profile::ProfileIndex index = vorlix::profile::ProfileIndex::of_text(text);
  const vorlix::profile::CachedProfile cached(file.path);
  const auto n = static_cast<std::size_t>(buffer_size);
  auto want = std::make_unique<char[]>(n);
  std::memset(want.get(), 0x55, n);
  const std::string section_z(section);
  const std::string key_z(key);
  using vorlix::profile::LookupResult;
  const LookupResult result = vorlix::profile::get_profile_string(
      file.path.c_str(), section_z.c_str(), key_z.c_str(), want.get(), buffer_size);
  check(result == (expected ? LookupResult::kFound : LookupResult::kNotFound));
  for (const vorlix::profile::ProfileSource* source :
       {static_cast<const vorlix::profile::ProfileSource*>(&index),
        static_cast<const vorlix::profile::ProfileSource*>(&cached)}) {
    auto got = std::make_unique<char[]>(n);
    std::memset(got.get(), 0x55, n);
    check(source->get_string(section_z.c_str(), key_z.c_str(), got.get(), buffer_size) == result);
    check(std::memcmp(got.get(), want.get(), n) == 0);
  }

  LineReader reader(text, block);
  check(vorlix::profile::find_section(reader, section) == section_line);
  LineReader in_pieces(text, std::max(block, vorlix::profile::lookup_capacity(section, "", 0)),
                       LongLines::kInPieces);
  check(vorlix::profile::find_section(in_pieces, section) == section_line);
  return 0;
}
