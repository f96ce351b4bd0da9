// "Did you mean ...?": the valid name nearest to a misspelt one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlix::check {

// The edit distance (insertions, deletions, substitutions) between a and b,
// ASCII letters compared without regard to case.
std::size_t name_distance(std::string_view a, std::string_view b);

// The candidate nearest to word, when it is near enough to be what was
// meant: at most 2 edits, or a third of the candidate's length when that is
// more. Ties go to the earlier candidate; a penalty of one edit may be put on
// candidates (penalised) that fit the place worse. Nothing for an empty word.
struct Candidate {
  std::string_view name;
  bool penalised = false;
};
std::optional<std::string_view> nearest_name(std::string_view word,
                                             std::span<const Candidate> candidates);

// word without the blanks and tabs at its start and end.
std::string_view trimmed(std::string_view word);

// word with the ASCII letters in capitals.
std::string upper(std::string_view word);

}  // namespace vorlix::check
