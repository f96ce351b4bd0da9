// Reading an ANSI art file: the results both interpreters give, the file
// itself (a read-only descriptor closed with its object) and the read loop
// that feeds a sink in large pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ansi/commands.h"
#include "ansi/sequence_reader.h"
#include "common/unique_fd.h"

namespace vorlix::ansi {

// Results of play_ansi_file and render_ansi_to_buffer.
inline constexpr std::uint8_t kArtDone = 0;        // read to its end
inline constexpr std::uint8_t kArtCannotOpen = 1;  // nothing shown or written
inline constexpr std::uint8_t kArtReadError = 2;   // reading stopped at the error
inline constexpr std::uint8_t kArtBadSize = 3;     // renderer: width or height 0

// A file opened for reading as raw bytes. A directory counts as a file that
// cannot be opened.
class ArtFile {
 public:
  explicit ArtFile(const char* path);

  [[nodiscard]] bool is_open() const { return fd_.valid(); }
  // Up to buffer.size() bytes: their count, 0 at the end of the file, -1 on
  // a read error (an interrupted read is retried).
  [[nodiscard]] std::ptrdiff_t read(std::span<std::uint8_t> buffer);

 private:
  UniqueFd fd_;
};

// The size of one read: large enough that the system call costs nothing
// next to the interpreting, small enough for the stack.
inline constexpr std::size_t kReadChunk = 32 * 1024;

// Feeds the whole of an open file into sink; a sequence cut off by the end
// of the file has no effect. Gives kArtDone or kArtReadError.
template <ArtSink Sink>
std::uint8_t interpret_file(ArtFile& file, Sink& sink) {
  SequenceReader reader;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): each read fills what is looked at.
  std::array<std::uint8_t, kReadChunk> chunk;
  for (;;) {
    const std::ptrdiff_t n = file.read(chunk);
    if (n < 0) return kArtReadError;
    if (n == 0) return kArtDone;
    interpret(reader, std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)),
              sink);
  }
}

}  // namespace vorlix::ansi
