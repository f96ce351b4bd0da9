// Fuzzes one whole run of the door in process: the configuration and the
// door information file are the input's, the console is the 80 x 25 model
// on a silent terminal, pauses are recorded instead of slept, and the
// caller's line is a fake that records what the door hands it and fails on
// cue. Every run is checked against what the configuration asks for:
//  - the exit code is 0, 1, 2 (the caller's line failed for good) or 255;
//  - from the opening of the line on, what the door flushes (each colour
//    step whole: its foreground code, background code, ESC[y;xH, background
//    code, string and CUR_HIDDEN; STARTCLS's clear; VLX_END's codes; and
//    what is pending before a message), the carrier tests and the pauses
//    come exactly in the order the configuration gives them, fetched
//    through the door's own lookup; the bytes of each flush reach the
//    device in one write;
//  - after a failure end (a carrier test that gave 0, a write or drain that
//    gave a lost carrier or a line gone for good, a parameter message)
//    nothing more reaches the line: no write, no carrier test; after a line
//    gone for good not even a pause, and the exit code is 2;
//  - the line is closed once, last.
//
// Input: six control bytes, then the configuration text, then the line
// "\n--8<--\n" and the door information file's text (without that line the
// whole rest is the configuration and the door file is empty).
//   byte 0, bit 0: the door file is door32.sys (else, by bit 7, DOOR.SYS or
//                  DORINFO1.DEF)
//           bit 1: the option /L
//           bit 2: the door file given as -D PATH on the command line
//           bit 3: the line refuses to open
//           bit 4: the line refuses to close
//           bit 5: a failing write keeps failing (else it fails once)
//           bit 6: a failing drain keeps failing
//           bit 7: the door file is DOOR.SYS (unless bit 0 makes it door32.sys)
//   byte 1: the write that fails (1 the first; 0 none), byte 2 how
//   byte 3: the drain that fails, byte 4 how (both from kLineErrors)
//   byte 5: the carrier test that gives 0, and every one after it (0 none)
//
// The door sees an empty environment (CHARSET=AUTO gives code page 437);
// CHARSET=UTF-8 makes every byte 128-255 of a piece its UTF-8 form.
//
// Both files go into a folder of this process's own (on /dev/shm when it
// can), as vorlix.CTL beside the program path vorlix, and the run has that
// folder as its current folder, so DOORINFO=DORINFO1.DEF and FILETOCHECK
// patterns find what the input wrote (a pattern that would walk the rest
// of the file system is passed over). While the door runs, a relative
// -artifact_prefix would name a place in that folder: give an absolute one
// (make fuzz does).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/cp437.h"
#include "common/hex_escape.h"
#include "console/console.h"
#include "console/terminal.h"
#include "display/display_codes.h"
#include "doorlink/line_device.h"
#include "presenter/door.h"
#include "presenter/exit_codes.h"
#include "profile/profile.h"
#include "rules/config_layout.h"
#include "rules/door_rules.h"
#include "rules/numbers.h"

namespace {

namespace config = vorlix::rules::config;
using vorlix::doorlink::kCarrierLost;

// What a fake device's write or drain gives when it fails on cue: what a
// real one gives (0 is a cue that changes nothing).
constexpr std::array<int, 6> kLineErrors = {0, kCarrierLost, EIO, EPIPE, ECONNRESET, EINVAL};

// The errors after which the line is gone for good: the critical error, which
// ends the run at once with exit code 2.
bool line_is_gone(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_door: %s\n", what);
  std::abort();
}

// ---- The input ------------------------------------------------------------

struct Cue {
  unsigned at = 0;  // 1-based call that fails; 0: none
  int error = 0;
  bool sticky = false;
  unsigned calls = 0;
  int next() {
    ++calls;
    return at != 0 && (calls == at || (sticky && calls > at)) ? error : 0;
  }
};

struct Input {
  bool door32 = false, door_sys = false, local_option = false, dropfile_option = false;
  bool refuse_open = false, refuse_close = false;
  Cue write, drain;
  unsigned carrier_drops_at = 0;
  std::string_view config, door_file;
};

constexpr std::size_t kHeaderSize = 6;
constexpr std::string_view kSeparator = "\n--8<--\n";

Input decode(const std::uint8_t* data, std::size_t size) {
  Input in;
  const std::uint8_t flags = data[0];
  in.door32 = (flags & 1) != 0;
  in.door_sys = !in.door32 && (flags & 128) != 0;
  in.local_option = (flags & 2) != 0;
  in.dropfile_option = (flags & 4) != 0;
  in.refuse_open = (flags & 8) != 0;
  in.refuse_close = (flags & 16) != 0;
  in.write = {data[1], kLineErrors[data[2] % kLineErrors.size()], (flags & 32) != 0};
  in.drain = {data[3], kLineErrors[data[4] % kLineErrors.size()], (flags & 64) != 0};
  in.carrier_drops_at = data[5];
  const std::string_view rest(reinterpret_cast<const char*>(data) + kHeaderSize,
                              size - kHeaderSize);
  const std::size_t cut = rest.find(kSeparator);
  in.config = rest.substr(0, cut);
  if (cut != std::string_view::npos) in.door_file = rest.substr(cut + kSeparator.size());
  return in;
}

// ---- What the line and the clock see ---------------------------------------

struct Event {
  enum class Kind : std::uint8_t { piece, carrier, pause, close };
  Kind kind;
  std::string bytes;     // piece: the bytes handed over up to its drain
  int value = 0;         // piece: the error its writes or drain gave; carrier: the answer;
                         // pause: the milliseconds
  bool drained = false;  // piece: its flush reached the drain
  int writes = 0;        // piece: the device's writes it came in
};

// The events after which nothing more may reach the line.
bool ends_line(const Event& e) {
  return (e.kind == Event::Kind::piece && (e.value == kCarrierLost || line_is_gone(e.value))) ||
         (e.kind == Event::Kind::carrier && e.value == 0);
}

struct Log {
  std::vector<Event> events;
  bool opened = false;
  bool local = false;  // opened on the null device

  Event& open_piece() {
    if (events.empty() || events.back().kind != Event::Kind::piece || events.back().drained)
      events.push_back({Event::Kind::piece, {}});
    return events.back();
  }
};

class FuzzLine final : public vorlix::doorlink::LineDevice {
 public:
  FuzzLine(Log& log, Input& in) : log_(log), in_(in) {}
  int write_all(std::span<const char> bytes) override {
    Event& piece = log_.open_piece();
    piece.bytes.append(bytes.data(), bytes.size());
    ++piece.writes;
    return note(piece, in_.write.next());
  }
  int drain() override {
    Event& piece = log_.open_piece();
    piece.drained = true;
    return note(piece, in_.drain.next());
  }
  int carrier() override {
    ++tests_;
    const int answer = in_.carrier_drops_at != 0 && tests_ >= in_.carrier_drops_at ? 0 : 1;
    log_.events.push_back({Event::Kind::carrier, {}, answer});
    return answer;
  }
  int close() override {
    log_.events.push_back({Event::Kind::close, {}});
    return in_.refuse_close ? -1 : 0;
  }

 private:
  static int note(Event& piece, int error) {
    if (error != 0) piece.value = error;
    return error;
  }
  Log& log_;
  Input& in_;
  unsigned tests_ = 0;
};

class FuzzClock final : public vorlix::base::Clock {
 public:
  explicit FuzzClock(Log& log) : log_(log) {}
  void pause_ms(std::uint16_t ms) override { log_.events.push_back({Event::Kind::pause, {}, ms}); }

 private:
  Log& log_;
};

// ---- What the configuration asks for ----------------------------------------

struct Expected {
  std::vector<Event> events;  // from the opening of the line on
  int exit_code = vorlix::presenter::kExitComplete;
};

class Model {
 public:
  Model(std::string config_path, bool remote) : path_(std::move(config_path)), remote_(remote) {}

  // The run as the configuration tells it, with a line that never fails.
  Expected run() {
    using namespace config;
    utf8_ = vorlix::rules::charset_setting(fetch(kMainSection, kCharset)) ==
            vorlix::rules::CharsetSetting::utf8;
    if (vorlix::rules::clears_at_start(fetch(kMainSection, kStartcls))) display_code("CLS");
    const std::int16_t count = vorlix::to_int16(fetch(kMainSection, kStringanz).c_str());
    for (int i = 1; i <= count; ++i)
      if (!string_section("STRING_" + std::to_string(i))) return std::move(out_);
    display_code("VLX_END");
    flush();
    out_.events.push_back({Event::Kind::close, {}});
    return std::move(out_);
  }

 private:
  bool string_section(const std::string& s) {
    using namespace config;
    std::string delay_colors;
    std::string text;
    std::string colors;
    std::string xpos;
    std::string ypos;
    std::string delay_strings;
    if (!required(s, kDelayColors, delay_colors) || !required(s, kString, text) ||
        !required(s, kColors, colors) || !required(s, kXpos, xpos) || !required(s, kYpos, ypos))
      return false;
    const std::string cursor = "\x1b[" + std::to_string(vorlix::to_int16(ypos.c_str())) + ";" +
                               std::to_string(vorlix::to_int16(xpos.c_str())) + "H";
    const std::int16_t steps = vorlix::to_int16(colors.c_str());
    for (int m = 1; m <= steps; ++m) {
      carrier_test();
      std::string fg;
      std::string bg;
      if (!required(s, kForeground, fg, m)) return false;
      display_code(fg);
      if (!required(s, kBackground, bg, m)) return false;
      display_code(bg);
      pending_ += cursor;
      display_code(bg);
      pending_ += text;
      display_code("CUR_HIDDEN");
      pause(vorlix::rules::to_pause_ms(delay_colors.c_str()));
    }
    if (!required(s, kDelayStrings, delay_strings)) return false;
    pause(vorlix::rules::to_pause_ms(delay_strings.c_str()));
    carrier_test();
    return true;
  }

  // The bytes one display code adds to what the next flush sends: its
  // sequence, nothing for a name that is none, VLX_END's four codes.
  void display_code(const std::string& name) {
    const auto* code = vorlix::display::find_display_code(name);
    if (code == nullptr) return;
    if (code->action != vorlix::display::LocalAction::expand) {
      pending_ += code->sequence;
      return;
    }
    // None of VLX_END's codes expands in turn.
    for (const std::string_view part : vorlix::display::kEndCodes) {
      if (const auto* end = vorlix::display::find_display_code(part)) pending_ += end->sequence;
    }
  }

  // The value of key (numbered: the key's name and number) as the door
  // keeps it, read into the key's size.
  std::string fetch(const std::string& section, const config::ConfigKey& key,
                    vorlix::profile::LookupResult* result = nullptr, int number = 0) {
    const std::string name = key.name + (number > 0 ? std::to_string(number) : "");
    std::vector<char> buffer(key.size, '\0');
    const vorlix::profile::LookupResult r =
        vorlix::profile::get_profile_string(path_.c_str(), section.c_str(), name.c_str(),
                                            buffer.data(), static_cast<std::int16_t>(key.size));
    if (result != nullptr) *result = r;
    return buffer.data();
  }
  // A required value; when it is missing the run ends with the parameter
  // message: what is pending flushed, its pause, the close, exit code 1.
  bool required(const std::string& section, const config::ConfigKey& key, std::string& value,
                int number = 0) {
    auto r = vorlix::profile::LookupResult::kFound;
    value = fetch(section, key, &r, number);
    if (r == vorlix::profile::LookupResult::kFound) return true;
    pause(1000);
    out_.events.push_back({Event::Kind::close, {}});
    out_.exit_code = vorlix::presenter::kExitFailure;
    return false;
  }
  // What is pending goes out in one piece before every carrier test, pause
  // and message, and at the end; nothing pending, no piece. A UTF-8 caller
  // gets every byte from 128 up as its character's UTF-8 form.
  void flush() {
    if (pending_.empty()) return;
    std::string sent;
    for (const char c : pending_) {
      const auto b = static_cast<std::uint8_t>(c);
      if (utf8_ && b >= 0x80)
        sent += vorlix::base::cp437_glyph(b);
      else
        sent += c;
    }
    out_.events.push_back({Event::Kind::piece, std::move(sent), 0, true, 1});
    pending_.clear();
  }
  void pause(std::uint16_t ms) {
    flush();
    out_.events.push_back({Event::Kind::pause, {}, ms});
  }
  void carrier_test() {
    flush();
    if (remote_) out_.events.push_back({Event::Kind::carrier, {}, 1});
  }

  std::string path_;
  bool remote_;
  std::string pending_;
  bool utf8_ = false;  // CHARSET=UTF-8
  Expected out_;
};

// ---- The checks ---------------------------------------------------------------

std::string describe(const std::vector<Event>& events, std::size_t k) {
  if (k >= events.size()) return "nothing";
  const Event& e = events[k];
  switch (e.kind) {
    case Event::Kind::piece: {
      std::string text = "piece \"" + vorlix::hex_escaped(e.bytes, ' ', "\"") + '"';
      if (!e.drained) text += " not drained";
      if (e.writes != 1) text += " in " + std::to_string(e.writes) + " writes";
      if (e.value != 0) text += " error " + std::to_string(e.value);
      return text;
    }
    case Event::Kind::carrier:
      return "carrier test giving " + std::to_string(e.value);
    case Event::Kind::pause:
      return "pause " + std::to_string(e.value) + " ms";
    case Event::Kind::close:
      return "close";
  }
  return {};
}

[[noreturn]] void fail_at(const char* what, std::size_t k, const std::vector<Event>& got,
                          const std::vector<Event>& want) {
  std::fprintf(stderr, "fuzz_door: %s: event %zu is %s, expected %s\n", what, k,
               describe(got, k).c_str(), describe(want, k).c_str());
  std::abort();
}

bool same(const Event& actual, const Event& expected) {
  if (actual.kind != expected.kind) return false;
  switch (actual.kind) {
    case Event::Kind::piece:
      // Each piece in one write, whole, whether the write went well or not.
      return actual.writes == 1 && actual.bytes == expected.bytes;
    case Event::Kind::pause:
      return actual.value == expected.value;
    case Event::Kind::carrier:
    case Event::Kind::close:
      return true;
  }
  return false;
}

void check_run(const Log& log, const Input& in, int exit_code, const std::string& ending,
               const Expected* expected) {
  using namespace vorlix::presenter;
  if (exit_code != kExitComplete && exit_code != kExitFailure && exit_code != kExitCriticalError &&
      exit_code != kExitCloseFailed)
    fail("exit code not 0, 1, 2 or 255");
  const auto& events = log.events;

  if (expected == nullptr) {  // the line never opened
    for (const Event& e : events)
      if (e.kind != Event::Kind::pause) fail("the line used without being opened");
    if (exit_code != kExitFailure) fail("a run without a line must end with exit code 1");
    return;
  }

  std::size_t end = events.size();  // the first event the line cannot go on from
  for (std::size_t k = 0; k < events.size() && end == events.size(); ++k)
    if (ends_line(events[k])) end = k;
  const auto& want = expected->events;
  const std::size_t shown = end == events.size() ? end : end + 1;
  for (std::size_t k = 0; k < shown; ++k) {
    if (k >= want.size() || !same(events[k], want[k]))
      fail_at("not what the configuration asks for", k, events, want);
  }
  if (end == events.size() && events.size() != want.size())
    fail_at("the run stopped short", events.size(), events, want);
  const bool gone = end != events.size() && events[end].kind == Event::Kind::piece &&
                    line_is_gone(events[end].value);
  for (std::size_t k = shown; k < events.size(); ++k) {
    if (events[k].kind != Event::Kind::pause && events[k].kind != Event::Kind::close)
      fail_at("the line used after a failure end", k, events, want);
    // The line gone for good ends the run at once: no message, no pause.
    if (gone && events[k].kind == Event::Kind::pause)
      fail_at("a pause after the line was gone", k, events, want);
  }
  std::size_t closes = 0;
  for (const Event& e : events) closes += e.kind == Event::Kind::close ? 1 : 0;
  if (closes != 1 || events.empty() || events.back().kind != Event::Kind::close)
    fail("the line was not closed once, last");

  // The exit code the run must give.
  int want_exit = expected->exit_code;
  if (end != events.size()) {
    const Event& e = events[end];
    if (e.kind == Event::Kind::carrier) {
      want_exit = kExitFailure;
    } else if (line_is_gone(e.value)) {
      want_exit = kExitCriticalError;
    } else {
      // A lost carrier in a write: the run goes on sending nothing, until
      // the next carrier test says so.
      for (std::size_t k = end + 1; k < want.size(); ++k)
        if (want[k].kind == Event::Kind::carrier) want_exit = kExitFailure;
    }
  }
  if (want_exit == kExitComplete && in.refuse_close) want_exit = kExitCloseFailed;
  if (exit_code != want_exit) fail("wrong exit code");
  if ((exit_code == kExitCriticalError) != (ending == "the caller's line failed"))
    fail("exit code 2 without the line's failure in the report, or the reverse");
}

// ---- The run --------------------------------------------------------------------

// FILETOCHECK is a path with wildcards, walked folder by folder until the
// first match. One with a wildcard that leaves the input's folder (an
// absolute path, or "..") walks the real file system, which can take seconds
// that depend on the machine, not on the input: such inputs are passed over.
bool walks_file_system(const std::string& config_path) {
  config::ValueBuffer value{};
  (void)vorlix::profile::get_profile_string(config_path.c_str(), config::kMainSection,
                                            config::kFiletocheck.name, value.data(),
                                            static_cast<std::int16_t>(config::kFiletocheck.size));
  const std::string_view pattern(value.data());
  return pattern.find_first_of("*?") != std::string_view::npos &&
         (pattern.starts_with('/') || pattern.find("..") != std::string_view::npos);
}

// A folder of this process's own, removed at a normal exit (a crash leaves
// it, holding the files of the input that crashed).
struct Folder {
  std::string path;
  int back = -1;  // the folder the fuzzer started in
  Folder() {
    char shm[] = "/dev/shm/vorlix-fuzz-door.XXXXXX";
    char tmp[] = "/tmp/vorlix-fuzz-door.XXXXXX";
    const char* made = ::mkdtemp(shm);
    if (made == nullptr) made = ::mkdtemp(tmp);
    if (made == nullptr) fail("no temporary folder");
    path = made;
    back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) fail("the current folder cannot be opened");
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    for (const char* name : {"vorlix.CTL", "DORINFO1.DEF", "door32.sys", "DOOR.SYS"})
      (void)::unlink(file(name).c_str());
    (void)::rmdir(path.c_str());
  }
  [[nodiscard]] std::string file(const char* name) const { return path + "/" + name; }
  void write(const char* name, std::string_view text) const {
    const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write the input's files");
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!whole) fail("cannot write the input's files");
  }
};

// The run's current folder is the input's folder, until this ends.
class InFolder {
 public:
  explicit InFolder(const Folder& folder) : back_(folder.back) {
    if (::chdir(folder.path.c_str()) != 0) fail("cannot enter the temporary folder");
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    if (::fchdir(back_) != 0) fail("cannot return to the starting folder");
  }

 private:
  int back_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  static const Folder folder;
  Input in = decode(data, size);

  const char* door_name = in.door32 ? "door32.sys" : in.door_sys ? "DOOR.SYS" : "DORINFO1.DEF";
  for (const char* other : {"door32.sys", "DOOR.SYS", "DORINFO1.DEF"})
    if (std::string_view(other) != door_name) (void)::unlink(folder.file(other).c_str());
  folder.write("vorlix.CTL", in.config);
  folder.write(door_name, in.door_file);

  if (walks_file_system(folder.file("vorlix.CTL"))) return 0;

  const std::string program = folder.file("vorlix");
  const std::string door_path = folder.file(door_name);
  std::vector<const char*> argv{program.c_str()};
  if (in.local_option) argv.push_back("/L");
  if (in.dropfile_option) argv.insert(argv.end(), {"-D", door_path.c_str()});

  Log log;
  FuzzClock clock(log);
  vorlix::console::Terminal silent;
  vorlix::console::Console console({80, 25}, silent, clock);
  vorlix::presenter::Platform platform(console);
  platform.environment.variable = {};
  platform.open_line = [&](const vorlix::doorlink::LineTarget& target)
      -> std::unique_ptr<vorlix::doorlink::LineDevice> {
    if (in.refuse_open) {
      errno = ENOENT;
      return nullptr;
    }
    log.opened = true;
    log.local = target.kind == vorlix::doorlink::LineTarget::Kind::null_device;
    return std::make_unique<FuzzLine>(log, in);
  };

  int exit_code = 0;
  {
    const InFolder inside(folder);
    exit_code = vorlix::presenter::run_door(static_cast<int>(argv.size()), argv.data(), platform);
  }

  const std::string& ending = platform.report.ending;
  if (!log.opened) {
    check_run(log, in, exit_code, ending, nullptr);
  } else {
    const Expected expected = Model(folder.file("vorlix.CTL"), !log.local).run();
    check_run(log, in, exit_code, ending, &expected);
  }
  return 0;
}
