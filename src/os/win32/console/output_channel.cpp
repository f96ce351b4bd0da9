// How the never-waiting writer hands bytes to the operator's console, on
// Windows (console/output_channel.h): to the console's writer thread
// (console_writer.h), one piece at a time, taken only while the thread is
// idle. The wait flow writes on the caller's own thread. A handle that is
// no console (a pipe, a file) is written with WriteFile.
#include "console/output_channel.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/system_io.h"
#include "os/win32/console/console_output.h"
#include "os/win32/console/console_writer.h"

namespace vorlix::console {

namespace {

using win32::ConsoleKind;

// The most one piece holds: a console held by a selection keeps this much
// back, and the never-waiting writer's backlog the rest.
constexpr std::size_t kPiece = 16 * 1024;
// How long the end waits for the last piece (as long as the writer's own
// end waits for room), unless the console was found stuck already.
constexpr std::chrono::milliseconds kLastPieceWait{1000};
// The least time the end's last work for the console is given.
constexpr std::chrono::milliseconds kLeastEndWork{50};

struct Writer {
  explicit Writer(os::Handle handle) : h(handle), output(handle) {}

  const os::Handle h;
  win32::ConsoleOutput output;  // written by the thread alone once it runs
  std::mutex m;
  std::condition_variable changed;
  std::string piece;
  bool busy = false;    // a piece is being written
  bool quit = false;    // the thread is to end once idle
  bool closed = false;  // the end came: nothing more goes to the console
  bool stuck = false;   // a wait for a piece ran out: the console is held
  int error = 0;        // a piece failed (the console is gone): its errno

  void run() {
    std::unique_lock lock(m);
    for (;;) {
      changed.wait(lock, [this] { return busy || quit; });
      if (!busy) return;
      const std::string work = std::move(piece);
      piece.clear();
      lock.unlock();
      const bool ok = output.write(work);
      const int failure = ok ? 0 : (errno != 0 ? errno : EIO);
      lock.lock();
      if (failure != 0 && error == 0) error = failure;
      busy = false;
      changed.notify_all();
    }
  }

  // Waits, the lock held, until no piece is being written, for most at
  // the most; false when one still is.
  bool wait_idle(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds most) {
    if (changed.wait_for(lock, most, [this] { return !busy; })) return true;
    stuck = true;
    return false;
  }
};

// The writer whose thread runs: the operator's console, which the end
// finishes.
std::mutex g_running_lock;
std::weak_ptr<Writer> g_running;

// The end's last work for a console, on a thread of its own.
struct EndWork {
  os::Handle reset_on = os::kNoHandle;
  bool has_saved = false;
  shutdown::ConsoleSettings saved{};
  std::mutex m;
  std::condition_variable finished;
  bool done = false;
};

}  // namespace

struct OutputChannel::State {
  os::Handle h;
  ConsoleKind kind;
  std::shared_ptr<Writer> writer;  // a console's
  std::thread thread;

  void start_thread() {
    if (thread.joinable()) return;
    thread = std::thread([w = writer] { w->run(); });
    const std::lock_guard running(g_running_lock);
    g_running = writer;
  }
};

OutputChannel::OutputChannel(os::Handle h) {
  const ConsoleKind kind = win32::console_kind(h);
  state_ = std::make_unique<State>(State{h, kind, nullptr, {}});
  if (kind != ConsoleKind::none) state_->writer = std::make_shared<Writer>(h);
}

OutputChannel::~OutputChannel() {
  if (!state_->thread.joinable()) return;
  Writer& w = *state_->writer;
  std::unique_lock lock(w.m);
  if (w.busy && !w.stuck) (void)w.wait_idle(lock, kLastPieceWait);
  w.quit = true;
  w.changed.notify_all();
  const bool held = w.busy;
  lock.unlock();
  // A thread the console still holds is left to the process's end.
  if (held) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

std::ptrdiff_t OutputChannel::take(std::string_view bytes) {
  if (state_->kind == ConsoleKind::none) {
    const std::ptrdiff_t n = write_some(state_->h, bytes);
    if (n == 0) errno = EIO;
    return n == 0 ? -1 : n;
  }
  if (bytes.empty()) return 0;
  state_->start_thread();
  Writer& w = *state_->writer;
  const std::lock_guard lock(w.m);
  if (w.closed) return static_cast<std::ptrdiff_t>(bytes.size());  // the end's: not written
  if (w.error != 0) {
    errno = w.error;
    return -1;
  }
  if (w.busy) return 0;
  const std::size_t n = win32::whole_units(bytes, kPiece);
  w.piece.assign(bytes.data(), n);
  w.busy = true;
  w.changed.notify_all();
  return static_cast<std::ptrdiff_t>(n);
}

bool OutputChannel::has_room() const {
  if (!state_->writer) return true;
  Writer& w = *state_->writer;
  const std::lock_guard lock(w.m);
  return !w.busy || w.closed || w.error != 0;
}

void OutputChannel::wait_for_room(std::chrono::milliseconds most) const {
  if (!state_->writer) return;
  Writer& w = *state_->writer;
  std::unique_lock lock(w.m);
  if (w.busy && !w.closed) (void)w.wait_idle(lock, most);
}

bool OutputChannel::write_all(std::string_view bytes) {
  if (!state_->writer) return vorlix::write_all(state_->h, bytes);
  Writer& w = *state_->writer;
  std::unique_lock lock(w.m);
  w.changed.wait(lock, [&w] { return !w.busy; });
  if (w.closed) return true;
  return w.output.write(bytes);
}

namespace win32 {

void end_console(os::Handle reset_on, const shutdown::ConsoleSettings* saved, DWORD wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  std::shared_ptr<Writer> writer;
  {
    const std::lock_guard running(g_running_lock);
    writer = g_running.lock();
  }
  auto work = std::make_shared<EndWork>();
  if (saved != nullptr) {
    work->has_saved = true;
    work->saved = *saved;
  }
  work->reset_on = reset_on;
  if (writer) {
    std::unique_lock lock(writer->m);
    if (writer->busy && !writer->stuck)
      (void)writer->wait_idle(lock, std::chrono::milliseconds(wait_ms));
    writer->closed = true;
    // Colours behind a piece that the console holds would come out of turn.
    if (writer->busy) work->reset_on = os::kNoHandle;
  }
  if (!os::is_valid(work->reset_on) && !work->has_saved) return;

  std::thread([work] {
    if (os::is_valid(work->reset_on)) give_console_back(work->reset_on);
    if (work->has_saved) shutdown::put_back_console(work->saved);
    const std::lock_guard lock(work->m);
    work->done = true;
    work->finished.notify_all();
  }).detach();
  std::unique_lock lock(work->m);
  const auto until = std::max(deadline, std::chrono::steady_clock::now() + kLeastEndWork);
  (void)work->finished.wait_until(lock, until, [&work] { return work->done; });
}

}  // namespace win32

}  // namespace vorlix::console
