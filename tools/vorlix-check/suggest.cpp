#include "suggest.h"

#include <algorithm>
#include <vector>

#include "profile/profile_format.h"

namespace vorlix::check {

std::size_t name_distance(std::string_view a, std::string_view b) {
  // One row of the classic dynamic programme: row[j] is the distance between
  // the first i bytes of a and the first j bytes of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = profile::ascii_lower(a[i - 1]) == profile::ascii_lower(b[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<std::string_view> nearest_name(std::string_view word,
                                             std::span<const Candidate> candidates) {
  if (word.empty()) return std::nullopt;
  std::optional<std::string_view> best;
  std::size_t best_score = 0;
  for (const Candidate& c : candidates) {
    const std::size_t distance = name_distance(word, c.name);
    if (distance > std::max<std::size_t>(2, c.name.size() / 3)) continue;
    const std::size_t score = distance + (c.penalised ? 1 : 0);
    if (!best || score < best_score) {
      best = c.name;
      best_score = score;
    }
  }
  return best;
}

std::string_view trimmed(std::string_view word) {
  const auto first = word.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = word.find_last_not_of(" \t");
  return word.substr(first, last - first + 1);
}

std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

}  // namespace vorlix::check
