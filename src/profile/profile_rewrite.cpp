#include "profile/profile_rewrite.h"

#include <cassert>

#include "profile/profile_format.h"
#include "profile/profile_scan.h"

namespace vorlix::profile {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

class LineWriter {
 public:
  explicit LineWriter(TextSink& out) : out_(out) {}
  bool line(std::string_view text) { return out_.append(text) && out_.append(kLineEnd); }
  bool line(std::string_view a, std::string_view b, std::string_view c) {
    return out_.append(a) && out_.append(b) && out_.append(c) && out_.append(kLineEnd);
  }
  bool bare(std::string_view text) { return out_.append(text); }
  // The old line whose first bytes the reader gave as head, carried over
  // whole: head, then every piece the reader still has of it (a read error
  // stops it short; the caller sees it in the reader).
  bool old_line(LineReader& in, std::string_view head) {
    if (!out_.append(head)) return false;
    for (std::string_view piece; in.next_piece(piece);) {
      if (!out_.append(piece)) return false;
    }
    return true;
  }
  bool line(LineReader& in, std::string_view head) {
    return old_line(in, head) && out_.append(kLineEnd);
  }

 private:
  TextSink& out_;
};

RewriteStatus read_status(const LineReader& reader) {
  return reader.failed() ? RewriteStatus::kReadFailed : RewriteStatus::kDone;
}

}  // namespace

RewriteStatus rewrite_with_key(LineReader& old_text, TextSink& out, std::string_view section,
                               std::string_view key, std::string_view value) {
  assert(old_text.whole_lines() || old_text.capacity() >= lookup_capacity(section, key, 0));
  LineWriter w(out);
  const auto key_line = [&] { return w.line(key, "=", value); };
  bool in_section = false;
  bool done = false;
  std::string_view line;
  while (old_text.next(line)) {
    bool ok = false;
    // NOLINTNEXTLINE(bugprone-branch-clone): after the key and outside the section alike, a copy.
    if (done) {
      ok = w.line(old_text, line);
    } else if (!in_section) {
      in_section = old_text.line_complete() && is_header_of(line, section);
      ok = w.line(old_text, line);
    } else if (is_key_line_of(line, key)) {
      ok = key_line();  // the rest of the old line is passed over
      done = true;
    } else if (ends_body(line)) {
      ok = key_line() && w.line(old_text, line);
      done = true;
    } else {
      ok = w.line(old_text, line);
    }
    if (!ok) return RewriteStatus::kWriteFailed;
  }
  if (old_text.failed()) return RewriteStatus::kReadFailed;
  if (!done) {
    if (!in_section && !w.line("[", section, "]")) return RewriteStatus::kWriteFailed;
    if (!key_line()) return RewriteStatus::kWriteFailed;
  }
  return RewriteStatus::kDone;
}

RewriteStatus rewrite_without_key(LineReader& old_text, TextSink& out, std::string_view section,
                                  std::string_view key) {
  assert(old_text.whole_lines() || old_text.capacity() >= lookup_capacity(section, key, 0));
  LineWriter w(out);
  bool in_section = false;
  bool done = false;
  std::string_view line;
  while (old_text.next(line)) {
    if (!done && in_section) {
      if (is_key_line_of(line, key)) {
        done = true;
        continue;
      }
      done = ends_body(line);
    } else if (!done) {
      in_section = old_text.line_complete() && is_header_of(line, section);
    }
    if (!w.line(old_text, line)) return RewriteStatus::kWriteFailed;
  }
  return read_status(old_text);
}

RewriteStatus rewrite_with_line(LineReader& old_text, TextSink& out, std::uint8_t line_number,
                                std::string_view text) {
  LineWriter w(out);
  const bool replacing = line_number < kReplaceableLines;
  std::size_t index = 0;
  bool open_line = false;  // the last line put out has no line end
  std::string_view line;
  while (old_text.next(line)) {
    bool ok = false;
    if (replacing && index == line_number) {
      ok = w.line(text);  // the rest of the old line is passed over
    } else {
      // Whether the line ends with a line feed is known once it is all read.
      ok = w.old_line(old_text, line);
      if (ok && old_text.had_line_feed()) {
        ok = w.bare(kLineEnd);
      } else {
        open_line = true;
      }
    }
    if (!ok) return RewriteStatus::kWriteFailed;
    ++index;
  }
  if (old_text.failed()) return RewriteStatus::kReadFailed;
  if (replacing && index <= line_number) {
    if (open_line && !w.bare(kLineEnd)) return RewriteStatus::kWriteFailed;
    for (; index < line_number; ++index) {
      if (!w.bare(kLineEnd)) return RewriteStatus::kWriteFailed;
    }
    if (!w.line(text)) return RewriteStatus::kWriteFailed;
  }
  return RewriteStatus::kDone;
}

}  // namespace vorlix::profile
