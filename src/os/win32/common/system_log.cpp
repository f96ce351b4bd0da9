// The log on Windows: NAME.LOG beside the configuration, one line a call
// of log_line, "YYYY-MM-DD hh:mm:ss NAME[PID]: TEXT" in local time, ended
// by CR LF.
//
// Every node of a BBS may append to the same file at the same moment: the
// file is opened for appending alone (FILE_APPEND_DATA, so a write always
// lands at the end), sharing reading, writing and deleting with every
// other opener, and the whole line goes out in one WriteFile, which
// Windows appends in one piece. Around it the writer takes a lock of one
// byte far past any end of the file, which no reader ever meets; where
// appends are emulated by a seek to the end and a write (wine), that lock
// is what keeps two lines from landing on the same place. A lock held
// for longer than a node ever holds it is not waited for.
//
// A log that cannot be written (a read-only file, a folder of that name, a
// name that is a device: a program named CON.EXE, AUX.EXE, COM1.EXE)
// costs nothing: the line is dropped at once and the run goes on.
#include "common/system_log.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/fixed_text.h"
#include "os/win32/common/device_names.h"
#include "os/win32/common/wide_text.h"

namespace vorlix {

namespace {

constexpr std::size_t kLineMax = 1024;
constexpr std::size_t kIdentMax = 64;
// The longest a lock held by another node is waited for.
constexpr ULONGLONG kLockWaitMs = 20;
// The locked byte: far past the end of any file, where nothing is read.
constexpr std::uint64_t kLockOffset = 0xFFFF'FFFF'FFFF'FFFEULL;

// Written once, before any line is sent, by set_log_identity.
std::array<char, kIdentMax> g_ident{'v', 'o', 'r', 'l', 'i', 'x'};
std::size_t g_ident_size = 6;
std::wstring g_path;  // empty: no log

bool ends_with_letters(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(),
                    [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b; });
}

// Holds the log's lock for one write, when another node lets it have it
// soon enough; the write goes out either way.
class AppendLock {
 public:
  explicit AppendLock(HANDLE h) : h_(h) {
    const ULONGLONG give_up = GetTickCount64() + kLockWaitMs;
    for (;;) {
      OVERLAPPED at = place();
      if (LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0) {
        held_ = true;
        return;
      }
      if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount64() >= give_up) return;
      Sleep(0);
    }
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  ~AppendLock() {
    if (!held_) return;
    OVERLAPPED at = place();
    (void)UnlockFileEx(h_, 0, 1, 0, &at);
  }

 private:
  static OVERLAPPED place() {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockOffset & 0xFFFF'FFFFU);
    at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    return at;
  }

  HANDLE h_;
  bool held_ = false;
};

}  // namespace

void set_log_identity(std::string_view ident, std::string_view beside) {
  // The program's name as on POSIX, without the ".exe" Windows adds.
  if (ends_with_letters(ident, ".EXE")) ident.remove_suffix(4);
  g_ident_size = std::min(ident.size(), kIdentMax);
  std::memcpy(g_ident.data(), ident.data(), g_ident_size);
  g_path.clear();
  // The configuration is the program's path with its last three letters
  // made CTL; the log, the same with LOG.
  if (beside.size() < 3) return;
  std::string path(beside.substr(0, beside.size() - 3));
  path += "LOG";
  // A name that is a device (CON.LOG, COM1.LOG) is never opened: opening
  // a serial port raises its DTR.
  if (!win32::device_of_path(path).empty()) return;
  g_path = win32::widen_path(path);
}

bool log_line(LogSeverity /*severity*/, std::string_view text) {
  if (g_path.empty()) return false;
  std::array<char, kLineMax + 2> buffer{};
  FixedText line(buffer.data(), kLineMax);  // CR LF always fit after it
  SYSTEMTIME now{};
  GetLocalTime(&now);
  line.add_number(now.wYear, 4).add('-').add_number(now.wMonth, 2).add('-');
  line.add_number(now.wDay, 2).add(' ').add_number(now.wHour, 2).add(':');
  line.add_number(now.wMinute, 2).add(':').add_number(now.wSecond, 2).add(' ');
  line.add(std::string_view(g_ident.data(), g_ident_size))
      .add('[')
      .add_number(static_cast<long>(GetCurrentProcessId()))
      .add("]: ")
      .add(text);
  std::size_t size = line.view().size();
  buffer[size++] = '\r';
  buffer[size++] = '\n';

  // Reading too: a lock needs it.
  const HANDLE h = CreateFileW(g_path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool written = false;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    const AppendLock lock(h);
    DWORD n = 0;
    written = WriteFile(h, buffer.data(), static_cast<DWORD>(size), &n, nullptr) != 0 && n == size;
  }
  CloseHandle(h);
  return written;
}

}  // namespace vorlix
