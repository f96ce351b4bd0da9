// Writing to the caller's line on Windows without ever waiting for good:
// the one write loop of the line's devices (internal to doorlink).
//
// Every wait for room has the time left before the line counts as stalled
// as its time-out, and asks the line every kAskInterval, and whenever its
// hang-up event is signalled, whether the caller is still there:
//  - a handle opened for overlapped I/O (a port the door opened) is written
//    by overlapped calls, each waited on together with the hang-up event;
//    at the limit, or at a hang-up, the call is cancelled (CancelIoEx);
//  - a socket is written by non-blocking send() calls (the socket's event
//    selection makes it non-blocking: socket_device.cpp), waiting for room
//    on its event, which FD_WRITE signals as well as the hang-up; no
//    synchronous write ever waits on a socket (one that has to wait may
//    never return under some socket layers);
//  - a handle the host opened for synchronous I/O, which the door cannot
//    reopen, is written by plain calls under a watchdog (watchdog.h) that
//    cancels the call at the time left; a serial port's own write time-out
//    (serial_device.cpp sets a short one) ends each call sooner, and the
//    line is then asked whether the caller is still there. Such a write
//    also gives up when the call itself fails (a pipe whose reader is
//    gone).
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "os/win32/doorlink/watchdog.h"

namespace vorlix::doorlink {

// How often a write that waits asks the line whether the caller is still
// there, beside the hang-up event.
inline constexpr std::chrono::milliseconds kAskInterval{50};

struct LineHandle {
  enum class Io { overlapped, socket, synchronous };
  HANDLE handle = nullptr;  // a SOCKET for Io::socket
  Io io = Io::synchronous;
  std::chrono::milliseconds stall_limit{};
};

// What a write that waits for room also watches: the caller's hang-up.
class WriteWatch {
 public:
  WriteWatch() = default;
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;
  virtual ~WriteWatch() = default;
  // The event that a hang-up signals (for a socket: also room to write),
  // or null.
  [[nodiscard]] virtual HANDLE hangup_event() const { return nullptr; }
  // True once the caller has hung up: the write gives up.
  virtual bool caller_gone() { return false; }
};

class LineWriter {
 public:
  explicit LineWriter(const LineHandle& line);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter();

  // Every byte to the line: 0, kCarrierLost, kLineStalled (line_device.h),
  // or an errno.
  int write_all(std::string_view bytes, WriteWatch& watch);

  [[nodiscard]] const LineHandle& line() const { return line_; }

 private:
  int write_overlapped(std::string_view bytes, WriteWatch& watch);
  int write_socket(std::string_view bytes, WriteWatch& watch);
  int write_synchronous(std::string_view bytes, WriteWatch& watch);

  LineHandle line_;
  HANDLE done_ = nullptr;  // the event of an overlapped write
  std::unique_ptr<Watchdog> dog_;
};

// True when h was opened for overlapped I/O: no synchronous mode of the
// I/O manager's (FILE_SYNCHRONOUS_IO_ALERT or _NONALERT) holds its calls.
[[nodiscard]] bool is_overlapped_handle(HANDLE h);

}  // namespace vorlix::doorlink
