#include "rules/file_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/directory.h"
#include "common/file_info.h"
#include "system/native.h"

namespace vorlix::rules {

namespace {

bool has_wildcard(std::string_view component) {
  return component.find_first_of("*?") != std::string_view::npos;
}

bool is_separator(char c) {
  return os::kPathSeparators.find(c) != std::string_view::npos;
}

bool is_dot_entry(std::string_view name) {
  return name == "." || name == "..";
}

// c as a name compares it: in lower case where names have no case.
char folded(char c) {
  if (os::kNamesIgnoreCase && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// A component with wildcards, matched against a name in one pass over the
// name whatever the pattern: a bit-parallel automaton with one bit for each
// position of the pattern, set while the bytes read so far can end there.
// A byte moves every set bit whose position accepts it (that byte, or ?)
// one place on, and keeps every set bit at a * (which takes any run); a run
// of * counts as one. * stands for any run of bytes, ? for one byte, every
// other byte (brackets and backslashes too) for itself.
class Wildcard {
 public:
  explicit Wildcard(std::string_view pattern) {
    std::size_t fixed = 0;
    std::vector<std::pair<std::size_t, unsigned char>> literals;
    Bits any{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '*') {
        if (i > 0 && pattern[i - 1] == '*') continue;
        set(stars_, length_++);
        continue;
      }
      // A name is at most kLongestName bytes: a pattern with more fixed
      // bytes matches nothing, and the positions of any other fit.
      if (++fixed > kLongestName) {
        never_ = true;
        return;
      }
      if (c == '?') {
        set(any, length_++);
      } else {
        literals.emplace_back(length_++, static_cast<unsigned char>(folded(c)));
      }
    }
    words_ = length_ / 64 + 1;  // the end, one past the last position, too
    accepts_.push_back(any);    // class 0: a byte the pattern does not name
    for (const auto& [position, byte] : literals) {
      if (class_of_[byte] == 0) {
        class_of_[byte] = static_cast<std::uint8_t>(accepts_.size());
        accepts_.push_back(any);
      }
      set(accepts_[class_of_[byte]], position);
    }
    // Where names have no case, a letter's other case is the same letter:
    // the pattern's letters were taken in lower case.
    if constexpr (os::kNamesIgnoreCase)
      for (unsigned char c = 'a'; c <= 'z'; ++c) class_of_[c - 'a' + 'A'] = class_of_[c];
  }

  [[nodiscard]] bool matches(std::string_view name) const {
    if (never_) return false;
    Bits at{};
    set(at, 0);
    through_stars(at);
    for (const char c : name) {
      const Bits& accepts = accepts_[class_of_[static_cast<unsigned char>(c)]];
      std::uint64_t carry = 0;
      std::uint64_t any = 0;
      for (std::size_t w = 0; w < words_; ++w) {
        const std::uint64_t moving = at[w] & accepts[w];
        at[w] = (moving << 1) | carry | (at[w] & stars_[w]);
        carry = moving >> 63;
        any |= at[w];
      }
      if (any == 0) return false;
      through_stars(at);
    }
    return (at[length_ / 64] >> (length_ % 64) & 1) != 0;
  }

 private:
  static constexpr std::size_t kLongestName = 255;  // NAME_MAX
  // Positions: kLongestName fixed bytes with a * before, between and after
  // them, and the end.
  static constexpr std::size_t kWords = (2 * kLongestName + 2 + 63) / 64;
  using Bits = std::array<std::uint64_t, kWords>;

  static void set(Bits& bits, std::size_t position) {
    bits[position / 64] |= std::uint64_t{1} << (position % 64);
  }

  // A * may take no byte at all: a bit at a * is at the position after it
  // as well (runs of * are one, so one step is enough).
  void through_stars(Bits& at) const {
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words_; ++w) {
      const std::uint64_t on_star = at[w] & stars_[w];
      at[w] |= (on_star << 1) | carry;
      carry = on_star >> 63;
    }
  }

  std::size_t length_ = 0;  // positions
  std::size_t words_ = 1;   // the words of Bits in use
  bool never_ = false;
  std::array<std::uint8_t, 256> class_of_{};
  std::vector<Bits> accepts_;  // by class: the positions that take such a byte
  Bits stars_{};
};

struct Walk {
  std::vector<std::string_view> components;
  std::vector<std::unique_ptr<Wildcard>> wildcards;  // by component; null: none
  bool folder_only = false;                          // the value ends in a slash
  std::size_t steps_left = kFileCheckMostSteps;
  bool cut_short = false;  // a step was wanted when none was left
  // The folders the walk is listing, outermost first.
  std::vector<FileId> inside;

  // Takes one step; false (for good) once there are none left.
  bool step() {
    if (steps_left == 0) {
      cut_short = true;
      return false;
    }
    --steps_left;
    return true;
  }
};

bool exists(Walk& walk, const std::string& path, bool folder_only) {
  if (!walk.step()) return false;
  FileInfo info;
  if (folder_only) return file_info(path.c_str(), info) && info.kind == FileKind::folder;
  return file_info(path.c_str(), info, Links::keep);
}

// Whether components[i..] match below path (which ends in a slash, or is
// empty for the current folder). Depth first, and done at the first match.
// NOLINTNEXTLINE(misc-no-recursion): one level a component of the value, which is short.
bool found_below(Walk& walk, std::size_t i, std::string& path) {
  if (i == walk.components.size()) return exists(walk, path.empty() ? "." : path, walk.folder_only);
  const std::string_view component = walk.components[i];
  const std::size_t length = path.size();
  const bool last = i + 1 == walk.components.size();
  if (!walk.wildcards[i]) {
    path.append(component);
    if (!last) path.push_back('/');
    const bool found = found_below(walk, i + 1, path);
    path.resize(length);
    return found;
  }
  if (!walk.step()) return false;
  Directory folder(path.empty() ? "." : path.c_str());
  if (!folder.is_open()) return false;
  // A folder the walk is already inside (a link to it, or "..") holds
  // nothing it has not seen: entering it again could only loop.
  FileInfo self;
  if (!folder.info(self)) return false;
  if (std::find(walk.inside.begin(), walk.inside.end(), self.id) != walk.inside.end()) return false;
  walk.inside.push_back(self.id);
  bool found = false;
  while (!found && walk.step()) {
    const char* entry = folder.next();
    if (entry == nullptr) break;
    const std::string_view name = entry;
    if (is_dot_entry(name) || !walk.wildcards[i]->matches(name)) continue;
    path.append(name);
    // What a wildcard of the last component matches is there: the folder
    // holds it (a trailing slash still asks for a folder).
    if (last) {
      found = !walk.folder_only || exists(walk, path, true);
    } else {
      path.push_back('/');
      found = found_below(walk, i + 1, path);
    }
    path.resize(length);
  }
  walk.inside.pop_back();
  return found;
}

}  // namespace

FileCheck check_file_to_check(const char* value) {
  const std::string_view text = value;
  if (text.empty()) return FileCheck::kNotFound;
  Walk walk;
  walk.folder_only = is_separator(text.back());
  // A value from the root keeps its first separator, and a network path
  // (\\server\share, where the system has them) its two.
  std::string path;
  if (is_separator(text.front())) path = text.size() > 1 && is_separator(text[1]) ? "//" : "/";
  // Empty components (a doubled or a trailing slash) add nothing. The path
  // the walk builds joins them with '/', which every system takes.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t slash = std::min(text.find_first_of(os::kPathSeparators, start), text.size());
    if (slash > start) {
      const std::string_view component = text.substr(start, slash - start);
      walk.components.push_back(component);
      walk.wildcards.push_back(has_wildcard(component) ? std::make_unique<Wildcard>(component)
                                                       : nullptr);
    }
    start = slash + 1;
  }
  const bool found = walk.components.empty() ? exists(walk, path, true)  // "/" alone
                                             : found_below(walk, 0, path);
  if (found) return FileCheck::kFound;
  return walk.cut_short ? FileCheck::kCutShort : FileCheck::kNotFound;
}

}  // namespace vorlix::rules
