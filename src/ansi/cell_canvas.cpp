#include "ansi/cell_canvas.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "ansi/commands.h"
#include "ansi/sequence_reader.h"

namespace vorlix::ansi {

namespace {
struct Canvas;
// The canvas shows the sequences that name no command to its watcher.
static_assert(ArtSink<CellSink<CellRows::growing, Canvas>> &&
              WatchingSink<CellSink<CellRows::growing, Canvas>>);
}  // namespace

// The storage comes before the sink that holds it, and the watcher before
// the sink that points at it.
struct CellCanvas::State {
  State(int w, int h) : sink(storage, w, h), width(w), height(h) { sink.set_watcher(&watcher); }

  std::vector<std::uint8_t> storage;
  SequenceWatcher watcher;
  CellSink<CellRows::growing, Canvas> sink;
  SequenceReader reader;
  int width;
  int height;
};

CellCanvas::CellCanvas(int width, int height) {
  width = std::clamp(width, 1, kWidestCanvas);
  height = std::clamp(height, 1, kTallestCanvas);
  state_ = std::make_unique<State>(width, height);
}

CellCanvas::~CellCanvas() = default;

void CellCanvas::watch_sequences(SequenceWatcher watcher) {
  state_->watcher = std::move(watcher);
}

void CellCanvas::feed(std::span<const std::uint8_t> bytes) {
  interpret(state_->reader, bytes, state_->sink);
}

int CellCanvas::width() const {
  return state_->width;
}
int CellCanvas::height() const {
  return state_->height;
}
int CellCanvas::drawn_rows() const {
  return state_->sink.drawn_rows();
}
std::uint64_t CellCanvas::scrolled_rows() const {
  return state_->sink.scrolled_rows();
}

void CellCanvas::copy_rows(int count, std::span<std::uint8_t> out) const {
  // Never more rows than out holds.
  const std::size_t row_bytes = 2 * static_cast<std::size_t>(state_->width);
  assert(out.size() >= row_bytes * static_cast<std::size_t>(std::max(count, 0)));
  count = std::clamp(count, 0, state_->height);
  count = std::min(count, static_cast<int>(out.size() / row_bytes));
  state_->sink.copy_rows(count, out);
}

std::vector<std::uint8_t> CellCanvas::rows(int count) const {
  count = std::clamp(count, 0, state_->height);
  std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(state_->width) *
                                static_cast<std::size_t>(count));
  copy_rows(count, out);
  return out;
}

}  // namespace vorlix::ansi
