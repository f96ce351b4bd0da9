// The operator's console, the ends and the log of the Windows side, tried
// one scene a run, for the wine tests (tests/wine/console_test.cpp):
//
//   scene                 the test scene (console_scene.h) on standard
//                         output's console, as the door draws (never waiting)
//   vt-bytes FILE         what the Virtual Terminal form hands a console for
//                         a colour and a glyph, read back from the cells
//                         of a console that writes sequences as glyphs
//   hold BESIDE           the door's end handlers and log (NAME.LOG beside
//                         BESIDE), a console in colours with its cursor
//                         hidden, "ready", then a pause until an event ends it
//   watch FILE [--code-page N] PROGRAM [ARG...]
//                         PROGRAM run on this console, left in Virtual
//                         Terminal mode (and with output code page N): the
//                         console's output mode and code page before and
//                         after, its exit code, then the window's cells and
//                         cursor, to FILE
//   charset FILE          what CHARSET=AUTO takes for a caller on standard
//                         output, from the call plan's environment: "CODE
//                         UTF-8" or "CODE CP437", CODE the console's output
//                         code page or "none"
//   writable FILE         which handles is_open_for_writing takes: FILE
//                         opened to read, to write, to append; a pipe's two
//                         ends; a handle closed; "NAME yes|no" each, a line
//                         each
//   log BESIDE COUNT TAG  COUNT log lines "TAG n" beside BESIDE; prints
//                         "wrote K slowest MS"
//   flood FILE            800 steps of drawing 5 ms apart on a never-waiting
//                         console; the milliseconds they took to FILE
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/handles.h"
#include "common/shutdown.h"
#include "common/system_log.h"
#include "console/local_console.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/console/console_output.h"
#include "rules/call_plan.h"
#include "windows/console_scene.h"

namespace {

using namespace vorlix;
using Clock = std::chrono::steady_clock;

HANDLE out_handle() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool write_text(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

int scene() {
  console::LocalConsole local(standard_output(), standard_input(), false,
                              console::Flow::never_wait);
  testing::draw_console_scene(local.console());
  local.console().finish();
  return 0;
}

// Each row of the window: its cells as attribute and UTF-16 unit in hex,
// "aacccc" with no space between; then "cursor X Y VISIBLE".
std::string window_cells(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  const SMALL_RECT& w = info.srWindow;
  std::string text;
  char hex[16];
  for (SHORT y = w.Top; y <= w.Bottom; ++y) {
    for (SHORT x = w.Left; x <= w.Right; ++x) {
      wchar_t c = L' ';
      WORD attr = 0;
      DWORD n = 0;
      ReadConsoleOutputCharacterW(out, &c, 1, COORD{x, y}, &n);
      ReadConsoleOutputAttribute(out, &attr, 1, COORD{x, y}, &n);
      std::snprintf(hex, sizeof hex, "%02x%04x", attr & 0xFF, static_cast<unsigned>(c));
      text += hex;
    }
    text += '\n';
  }
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(out, &cursor);
  text += "cursor " + std::to_string(info.dwCursorPosition.X - w.Left + 1) + ' ' +
          std::to_string(info.dwCursorPosition.Y - w.Top + 1) + ' ' +
          (cursor.bVisible ? "visible" : "hidden") + '\n';
  return text;
}

int vt_bytes(const char* file) {
  // A screen buffer never shown, in Virtual Terminal mode: what reaches its
  // cells is what the vt form handed over, where the console writes the
  // sequences' characters as glyphs.
  const HANDLE trial =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  DWORD mode = 0;
  if (trial == INVALID_HANDLE_VALUE || GetConsoleMode(trial, &mode) == 0 ||
      SetConsoleMode(trial, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
    return 2;
  console::win32::ConsoleOutput output(vorlix::win32::from_handle(trial));
  if (output.kind() != console::win32::ConsoleKind::vt) return 3;
  if (!output.write("\x1b[0;31m\xE2\x98\xBA"
                    "A"))
    return 4;
  std::wstring cells(9, L'?');
  DWORD n = 0;
  ReadConsoleOutputCharacterW(trial, cells.data(), 9, COORD{0, 0}, &n);
  std::string text;
  char hex[8];
  for (const wchar_t c : cells) {
    std::snprintf(hex, sizeof hex, "%04x ", static_cast<unsigned>(c));
    text += hex;
  }
  CloseHandle(trial);
  return write_text(file, text + '\n') ? 0 : 2;
}

int hold(const char* beside) {
  shutdown::install_signal_handlers();
  set_log_identity("console_probe.exe", beside);
  shutdown::set_log_context("config PROBE; line LOCAL");
  console::LocalConsole local(standard_output(), standard_input(), false,
                              console::Flow::never_wait);
  console::Console& c = local.console();
  c.set_attribute(0x4E);
  c.print("ready");
  c.set_cursor_shape(0);
  for (;;) c.pause(1000);
}

int watch(const char* file, int argc, char** argv) {
  // Ctrl-C is for the program on the console, not for this one.
  SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  const HANDLE out = out_handle();
  // Left in Virtual Terminal mode, which wine's console takes without
  // carrying the sequences out: the program turns it off for its run and
  // must put it back.
  DWORD left_in = 0;
  GetConsoleMode(out, &left_in);
  SetConsoleMode(out, left_in | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  if (argc >= 3 && std::strcmp(argv[0], "--code-page") == 0) {
    if (SetConsoleOutputCP(static_cast<UINT>(std::atoi(argv[1]))) == 0) return 2;
    argc -= 2;
    argv += 2;
  }
  const auto describe = [out](const char* when) {
    DWORD mode = 0;
    GetConsoleMode(out, &mode);
    return std::string(when) + ' ' + std::to_string(mode) + ' ' +
           std::to_string(GetConsoleOutputCP()) + '\n';
  };
  std::string text = describe("before");
  std::wstring command;
  for (int i = 0; i < argc; ++i) {
    std::wstring arg(argv[i], argv[i] + std::strlen(argv[i]));
    command += (i == 0 ? L"\"" : L" \"") + arg + L"\"";
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                     &child) == 0)
    return 2;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  text += describe("after");
  text += "exit " + std::to_string(code) + '\n';
  text += window_cells(out);
  return write_text(file, text) ? 0 : 2;
}

int charset(const char* file) {
  const rules::Environment environment = rules::process_environment();
  const rules::CharsetPlan plan =
      rules::decide_charset(rules::CharsetSetting::automatic, true, environment);
  const std::string page =
      environment.output_code_page ? std::to_string(*environment.output_code_page) : "none";
  return write_text(file, page + (plan.utf8 ? " UTF-8\n" : " CP437\n")) ? 0 : 2;
}

int writable(const char* file) {
  const std::wstring name(file, file + std::strlen(file));
  const auto opened = [&name](DWORD access) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (CreatePipe(&reader, &writer, nullptr, 0) == 0) return 2;
  const HANDLE closed = opened(GENERIC_WRITE);
  CloseHandle(closed);
  const std::pair<const char*, HANDLE> handles[] = {
      {"read", opened(GENERIC_READ)},
      {"write", opened(GENERIC_WRITE)},
      {"append", opened(FILE_APPEND_DATA)},
      {"pipe-reader", reader},
      {"pipe-writer", writer},
      {"closed", closed},
  };
  for (const auto& [what, h] : handles)
    std::printf("%s %s\n", what,
                vorlix::is_open_for_writing(vorlix::win32::from_handle(h)) ? "yes" : "no");
  return 0;
}

int log(const char* beside, int count, const char* tag) {
  set_log_identity("console_probe.exe", beside);
  int written = 0;
  Clock::duration slowest{};
  for (int i = 1; i <= count; ++i) {
    const auto start = Clock::now();
    if (log_line(LogSeverity::info, std::string(tag) + ' ' + std::to_string(i))) ++written;
    slowest = std::max(slowest, Clock::now() - start);
  }
  std::printf("wrote %d slowest %lld\n", written,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
  return 0;
}

int flood(const char* file) {
  constexpr int kSteps = 800;
  console::LocalConsole local(standard_output(), standard_input(), false,
                              console::Flow::never_wait);
  console::Console& c = local.console();
  const auto start = Clock::now();
  for (int step = 0; step < kSteps; ++step) {
    c.go_to(1, static_cast<std::uint8_t>(1 + step % 24));
    c.set_attribute(static_cast<std::uint8_t>(0x10 + step % 0x70));
    c.print(std::string(79, static_cast<char>('A' + step % 26)));
    c.pause(5);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  c.finish();
  return write_text(file, std::to_string(took.count()) + '\n') ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "scene") return scene();
  if (what == "vt-bytes" && argc == 3) return vt_bytes(argv[2]);
  if (what == "hold" && argc == 3) return hold(argv[2]);
  if (what == "watch" && argc >= 4) return watch(argv[2], argc - 3, argv + 3);
  if (what == "charset" && argc == 3) return charset(argv[2]);
  if (what == "writable" && argc == 3) return writable(argv[2]);
  if (what == "log" && argc == 5) return log(argv[2], std::atoi(argv[3]), argv[4]);
  if (what == "flood" && argc == 3) return flood(argv[2]);
  std::fputs(
      "usage: console_probe scene | vt-bytes FILE | hold BESIDE | watch FILE [--code-page N]"
      " PROGRAM [ARG...] | charset FILE | writable FILE | log BESIDE COUNT TAG | flood FILE\n",
      stderr);
  return 64;
}
