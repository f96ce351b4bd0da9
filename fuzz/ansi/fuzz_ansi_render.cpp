// Fuzzes the cell-buffer renderer. The first two bytes are the buffer's
// width and height (0 included: refused), the rest is the art. The buffer
// is exactly 2 x width x height bytes, so AddressSanitizer reports any cell
// written outside it.
//
// It also checks the sequence reader: the art read in two pieces, cut
// where the size bytes say, must give the same text and sequences as the
// art read whole; and the renderer: the art handed over a byte at a time
// (where nothing is done eight bytes at a time) must give the same cells,
// and so must the tools' canvas (which grows its rows as they are reached)
// fed the same two pieces.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "ansi/cell_canvas.h"
#include "ansi/cell_renderer.h"
#include "ansi/sequence_reader.h"

namespace {

// Text and sequences as one string; text never holds ESC, so ESC starts
// the record of a sequence: its parameter length, final byte, parameters.
struct Log {
  std::string log;
  void text(std::span<const std::uint8_t> run) { log.append(run.begin(), run.end()); }
  void sequence(std::uint8_t final, std::string_view parameters) {
    log += '\x1b';
    log += static_cast<char>(parameters.size());
    log += static_cast<char>(final);
    log += parameters;
  }
};

void check_reader(std::span<const std::uint8_t> art, std::size_t cut) {
  vorlix::ansi::SequenceReader whole_reader;
  Log whole;
  whole_reader.feed(art, whole);
  vorlix::ansi::SequenceReader cut_reader;
  Log pieces;
  cut_reader.feed(art.first(cut), pieces);
  cut_reader.feed(art.subspan(cut), pieces);
  if (whole.log != pieces.log) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t width = data[0];
  const std::uint8_t height = data[1];
  const std::span<const std::uint8_t> art(data + 2, size - 2);

  std::vector<std::uint8_t> cells(2 * static_cast<std::size_t>(width) * height);
  const std::uint8_t result = vorlix::ansi::render_ansi_bytes(art, cells, width, height);
  if (result != (width == 0 || height == 0 ? vorlix::ansi::kArtBadSize : vorlix::ansi::kArtDone))
    std::abort();
  const std::size_t cut = (static_cast<std::size_t>(width) * 256 + height) % (art.size() + 1);
  if (result == vorlix::ansi::kArtDone) {
    std::vector<std::uint8_t> byte_cells(cells.size());
    vorlix::ansi::render_ansi_pieces(art, byte_cells, width, height, 1);
    if (byte_cells != cells) std::abort();
    vorlix::ansi::CellCanvas canvas(width, height);
    canvas.feed(art.first(cut));
    canvas.feed(art.subspan(cut));
    if (canvas.rows(height) != cells) std::abort();
  }

  check_reader(art, cut);
  return 0;
}
