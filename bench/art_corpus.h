// The corpus of real ANSI art the interpreters are measured on: every .ans
// file of the test data, whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::bench {

struct ArtCorpus {
  std::vector<std::string> files;
  std::int64_t bytes = 0;  // all files together
};

// Found once, on first use.
const ArtCorpus& art_corpus();

}  // namespace vorlix::bench
