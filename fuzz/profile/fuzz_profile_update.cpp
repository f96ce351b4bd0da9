// Fuzzes the rewrites behind the updates against what an update promises.
//
// Input: one byte choosing the rewrite (and, for the line rewrite, the line
// number), then the section name, a zero byte, the key name, a zero byte,
// the value (or the line's text), a zero byte, and the old text. The
// rewrite runs in memory and must give the old lines with exactly its one
// change, every line ended by CR LF (the line rewrite keeps a last line
// without a line feed), and a lookup of what was written must find it. The
// same rewrite from a reader in pieces (the block a fuzzed size, at least
// what the rewrite needs) must give the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/line_reader.h"
#include "profile/profile_format.h"
#include "profile/profile_rewrite.h"
#include "profile/profile_scan.h"
#include "profile/text_sink.h"

namespace {

using namespace vorlix::profile;

void check(bool ok) {
  if (!ok) std::abort();
}

// The block of the readers in pieces, from the input's first byte.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set anew by each input.
std::size_t piece_block = 1;

// The rewrite again, its old text read in pieces: the same new text.
template <typename Rewrite>
void check_in_pieces(std::string_view text, std::size_t least, const std::string& expected,
                     Rewrite rewrite) {
  LineReader reader(text, std::max(piece_block, least), LongLines::kInPieces);
  StringSink out;
  check(rewrite(reader, out) == RewriteStatus::kDone && out.text == expected);
}

std::vector<std::string> lines_of(std::string_view text) {
  LineReader reader(text, 7);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

std::string with_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

std::vector<std::string> without(std::vector<std::string> lines, std::size_t index) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  return lines;
}

bool is_name(std::string_view s) {
  return s.find_first_of(std::string_view("\n\r\x1a", 3)) == std::string_view::npos;
}

void check_write(std::string_view text, std::string_view section, std::string_view key,
                 std::string_view value) {
  // The names and value that write_profile_string accepts.
  if (!is_name(section) || !is_name(key) || !is_name(value) ||
      key.find('=') != std::string_view::npos || key.starts_with('[')) {
    return;
  }
  LineReader reader(text, 5);
  StringSink out;
  check(rewrite_with_key(reader, out, section, key, value) == RewriteStatus::kDone);
  check_in_pieces(text, lookup_capacity(section, key, 0), out.text,
                  [&](LineReader& in, TextSink& sink) {
                    return rewrite_with_key(in, sink, section, key, value);
                  });
  const std::vector<std::string> old_lines = lines_of(text);
  const std::vector<std::string> new_lines = lines_of(out.text);
  check(out.text == with_crlf(new_lines));

  const std::string key_line = std::string(key) + "=" + std::string(value);
  const std::size_t n = old_lines.size();
  if (new_lines.size() == n + 2) {  // the section appended
    check(new_lines[n] == "[" + std::string(section) + "]" && new_lines[n + 1] == key_line);
    check(std::vector<std::string>(new_lines.begin(), new_lines.end() - 2) == old_lines);
  } else if (new_lines != old_lines) {  // equal: the key line was already so
    check(new_lines.size() == n || new_lines.size() == n + 1);
    std::size_t i = 0;
    while (i < n && new_lines[i] == old_lines[i]) ++i;
    check(i < new_lines.size() && new_lines[i] == key_line);
    if (new_lines.size() == n) {
      check(is_key_line_of(old_lines[i], key));  // replaced in place
      check(without(new_lines, i) == without(old_lines, i));
    } else {
      check(without(new_lines, i) == old_lines);  // inserted
    }
  }
  LineReader again(out.text);
  const auto hit = find_key(again, section, key);
  check(hit.has_value() && hit->value == value);
}

void check_delete(std::string_view text, std::string_view section, std::string_view key) {
  LineReader reader(text, 3);
  StringSink out;
  check(rewrite_without_key(reader, out, section, key) == RewriteStatus::kDone);
  check_in_pieces(
      text, lookup_capacity(section, key, 0), out.text,
      [&](LineReader& in, TextSink& sink) { return rewrite_without_key(in, sink, section, key); });
  const std::vector<std::string> old_lines = lines_of(text);
  const std::vector<std::string> new_lines = lines_of(out.text);
  check(out.text == with_crlf(new_lines));
  if (new_lines.size() == old_lines.size()) {
    check(new_lines == old_lines);
    return;
  }
  check(new_lines.size() + 1 == old_lines.size());
  std::size_t i = 0;
  while (i < new_lines.size() && new_lines[i] == old_lines[i]) ++i;
  check(is_key_line_of(old_lines[i], key) && without(old_lines, i) == new_lines);
}

void check_line(std::string_view text, std::uint8_t number, std::string_view line_text) {
  if (!is_name(line_text)) return;
  LineReader reader(text, 2);
  StringSink out;
  check(rewrite_with_line(reader, out, number, line_text) == RewriteStatus::kDone);
  check_in_pieces(text, 1, out.text, [&](LineReader& in, TextSink& sink) {
    return rewrite_with_line(in, sink, number, line_text);
  });
  std::vector<std::string> expected = lines_of(text);
  if (number < kReplaceableLines) {
    if (expected.size() <= number) expected.resize(number + 1);
    expected[number] = std::string(line_text);
  }
  check(lines_of(out.text) == expected);
  // CR LF after every line, except after an old last line without one that
  // stays the last line.
  std::string crlf = with_crlf(expected);
  LineReader old_reader(text);
  std::string_view line;
  std::size_t count = 0;
  bool last_had_lf = true;
  while (old_reader.next(line)) {
    ++count;
    last_had_lf = old_reader.had_line_feed();
  }
  if (!last_had_lf && count == expected.size() &&
      !(number < kReplaceableLines && number + 1u == count)) {
    crlf.resize(crlf.size() - 2);
  }
  check(out.text == crlf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t op = data[0];
  // The op byte's high bits: the block of the readers in pieces, 1 to 4.
  piece_block = 1 + (op >> 6);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view parts[3];
  for (auto& part : parts) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return 0;
    part = rest.substr(0, end);
    rest.remove_prefix(end + 1);
  }
  switch (op % 3) {
    case 0:
      check_write(rest, parts[0], parts[1], parts[2]);
      break;
    case 1:
      check_delete(rest, parts[0], parts[1]);
      break;
    default:
      check_line(rest, static_cast<std::uint8_t>(op / 3 % 16), parts[2]);
      break;
  }
  return 0;
}
