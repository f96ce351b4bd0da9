#include "art_corpus.h"

#include <filesystem>

#include "bench_util.h"

namespace vorlix::bench {

const ArtCorpus& art_corpus() {
  static const ArtCorpus corpus = [] {
    ArtCorpus c;
    c.files = ansi_files_under(VORLIX_ART_DIR);
    for (const std::string& f : c.files)
      c.bytes += static_cast<std::int64_t>(std::filesystem::file_size(f));
    return c;
  }();
  return corpus;
}

}  // namespace vorlix::bench
