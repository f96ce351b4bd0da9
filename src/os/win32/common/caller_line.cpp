// The end handlers' record of the caller's line on Windows.
#include "os/win32/common/caller_line.h"

#include <winsock2.h>

#include <mutex>

#include "os/win32/common/native_handle.h"

namespace vorlix::shutdown {

namespace {

enum class Held { nothing, serial, socket };

struct Record {
  std::mutex lock;
  Held held = Held::nothing;
  os::Handle line = os::kNoHandle;
  bool settings_changed = false;
  DCB settings{};
  DWORD mask = 0;
  bool timeouts_changed = false;
  COMMTIMEOUTS timeouts{};
};

Record& record() {
  // Never destroyed: a console event may come while the process ends.
  static auto* r = new Record;
  return *r;
}

}  // namespace

void watch_serial_line(os::Handle port, const DCB* settings, DWORD mask,
                       const COMMTIMEOUTS* timeouts) {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  r.held = Held::serial;
  r.line = port;
  r.settings_changed = settings != nullptr;
  if (settings != nullptr) r.settings = *settings;
  r.mask = mask;
  r.timeouts_changed = timeouts != nullptr;
  if (timeouts != nullptr) r.timeouts = *timeouts;
}

void watch_socket_line(os::Handle socket) {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  r.held = Held::socket;
  r.line = socket;
}

void forget_caller_line() {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  r.held = Held::nothing;
}

void restore_caller_line() {
  Record& r = record();
  const std::lock_guard hold(r.lock);
  switch (r.held) {
    case Held::nothing:
      return;
    case Held::serial: {
      const HANDLE port = win32::as_handle(r.line);
      (void)SetCommMask(port, r.mask);
      DCB settings = r.settings;
      if (r.settings_changed) (void)SetCommState(port, &settings);
      COMMTIMEOUTS timeouts = r.timeouts;
      if (r.timeouts_changed) (void)SetCommTimeouts(port, &timeouts);
      break;
    }
    case Held::socket: {
      const SOCKET s = win32::as_socket(r.line);
      (void)WSAEventSelect(s, nullptr, 0);
      u_long blocking = 0;
      (void)ioctlsocket(s, FIONBIO, &blocking);
      break;
    }
  }
  r.held = Held::nothing;
}

}  // namespace vorlix::shutdown
