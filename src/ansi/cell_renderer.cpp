#include "ansi/cell_renderer.h"

#include <algorithm>

#include "ansi/cell_sink.h"
#include "ansi/commands.h"

namespace vorlix::ansi {

namespace {
// The caller's buffer: every cell there from the start, nothing allocated.
struct Renderer;
using BufferSink = CellSink<CellRows::caller, Renderer>;
// It finds the end of its text itself, and carries out the short colour
// sequences and cursor movements on the way; it watches no sequences.
static_assert(ArtSink<BufferSink> && TextConsumer<CommandHandler<BufferSink>> &&
              ShortSequenceHandler<CommandHandler<BufferSink>> && !WatchingSink<BufferSink>);
}  // namespace

std::uint8_t render_ansi_to_buffer(const char* path, std::uint8_t* cells, std::uint8_t width,
                                   std::uint8_t height) {
  if (cells == nullptr || width == 0 || height == 0) return kArtBadSize;
  ArtFile file(path);
  if (!file.is_open()) return kArtCannotOpen;
  BufferSink sink(cells, width, height);
  const std::uint8_t result = interpret_file(file, sink);
  sink.finish();
  return result;
}

std::uint8_t render_ansi_bytes(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> cells,
                               std::uint8_t width, std::uint8_t height) {
  return render_ansi_pieces(bytes, cells, width, height, bytes.size());
}

std::uint8_t render_ansi_pieces(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> cells,
                                std::uint8_t width, std::uint8_t height, std::size_t piece) {
  // An 80 x 25 picture needs 4000 bytes; a smaller span is refused before a sink is built on it.
  if (width == 0 || height == 0 || cells.size() < 2U * width * height) return kArtBadSize;
  BufferSink sink(cells.data(), width, height);
  SequenceReader reader;
  // A step of 0 would never advance the loop; 10 bytes in steps of 4 go in as 4, 4 and 2.
  const std::size_t step = piece == 0 ? 1 : piece;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    interpret(reader, bytes.subspan(at, std::min(step, bytes.size() - at)), sink);
  sink.finish();
  return kArtDone;
}

}  // namespace vorlix::ansi
