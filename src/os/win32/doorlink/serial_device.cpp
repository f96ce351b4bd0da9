// The remote line on a serial port: \\.\COMn by path, a port handle that
// the host handed down (DOOR32.SYS comm type 1), or the port that standard
// output is.
//
// The port is set raw at its own speed: eight bits without parity, no
// XON/XOFF flow control of the output, no byte changed or dropped, and no
// error that stops its I/O until it is cleared; its speed, stop bits,
// hardware flow control and DTR/RTS stay as the host left them. What it
// changes (only what needs a change: a port's every setting is set anew by
// a change) is put back at the close, with the event mask, and by the end
// handlers (os/win32/common/caller_line.h).
//
// A port the host opened for synchronous I/O gets a write time-out of its
// own (kAskInterval: the driver ends a write that waits that long, with
// what it took), so that a write that waits for room asks the line between
// calls, as an overlapped one does; the host's time-outs are put back with
// the settings. (A synchronous write waits in the driver, where cancelling
// it from another thread is not honoured by every system's driver.)
//
// The carrier is the modem status's RLSD (DCD). Where the status cannot be
// read (ERROR_NOT_SUPPORTED: some virtual port drivers, a pseudo-terminal
// under wine) it counts as present, and the line is gone only when the port
// itself fails (ClearCommError, a write). A port opened for overlapped I/O
// is watched through an overlapped WaitCommEvent on EV_RLSD, whose event a
// pause waits on; where the driver refuses it (or the handle is
// synchronous) a pause asks the port every 50 ms instead.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/file_info.h"
#include "os/win32/common/caller_line.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/doorlink/devices.h"
#include "os/win32/doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

using Clock = std::chrono::steady_clock;

// The settings of a raw line, kept at the port's speed.
DCB raw_settings(const DCB& saved) {
  DCB raw = saved;
  raw.fBinary = TRUE;
  raw.fParity = FALSE;
  raw.Parity = NOPARITY;
  raw.ByteSize = 8;
  raw.fOutX = FALSE;  // an XOFF from the caller never holds the output
  raw.fErrorChar = FALSE;
  raw.fNull = FALSE;
  raw.fAbortOnError = FALSE;
  return raw;
}

// The errors of a modem status that the port cannot give at all (as
// opposed to a port that is gone).
bool status_unsupported(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

class SerialDevice final : public LineDevice, public WriteWatch {
 public:
  SerialDevice(HANDLE port, const DCB& saved, const LineOptions& options)
      : port_(port),
        saved_(saved),
        writer_(
            {port,
             is_overlapped_handle(port) ? LineHandle::Io::overlapped : LineHandle::Io::synchronous,
             options.stall_limit}) {
    if (GetCommMask(port_, &saved_mask_) == 0) saved_mask_ = 0;
    DCB raw = raw_settings(saved_);
    settings_changed_ = std::memcmp(&raw, &saved_, sizeof raw) != 0;
    COMMTIMEOUTS timed{};
    if (writer_.line().io == LineHandle::Io::synchronous &&
        GetCommTimeouts(port_, &saved_timeouts_) != 0) {
      timed = saved_timeouts_;
      timed.WriteTotalTimeoutMultiplier = 0;
      timed.WriteTotalTimeoutConstant = static_cast<DWORD>(kAskInterval.count());
      timeouts_changed_ = std::memcmp(&timed, &saved_timeouts_, sizeof timed) != 0;
    }
    // Recorded before the change, so that an end by a console event puts
    // the old settings back whenever it comes.
    shutdown::watch_serial_line(win32::from_handle(port_), settings_changed_ ? &saved_ : nullptr,
                                saved_mask_, timeouts_changed_ ? &saved_timeouts_ : nullptr);
    if (settings_changed_) (void)SetCommState(port_, &raw);
    if (timeouts_changed_ && SetCommTimeouts(port_, &timed) == 0) timeouts_changed_ = false;
    arm_comm_wait();
  }

  ~SerialDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    return writer_.write_all(std::string_view(bytes.data(), bytes.size()), *this);
  }

  int drain() override {
    // A write has ended once the driver holds no more of it than its output
    // queue shows; the queue empties at the port's speed.
    auto last_progress = Clock::now();
    DWORD queued = MAXDWORD;
    for (;;) {
      DWORD errors = 0;
      COMSTAT status{};
      if (ClearCommError(port_, &errors, &status) == 0) return win32::errno_of(GetLastError());
      if (status.cbOutQue == 0) return 0;
      if (status.cbOutQue < queued) last_progress = Clock::now();
      queued = status.cbOutQue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          writer_.line().stall_limit - (Clock::now() - last_progress));
      if (left.count() <= 0) return kLineStalled;
      // Ten bits a byte on the wire.
      const auto sending = std::chrono::milliseconds(std::uint64_t{queued} * 10'000 /
                                                     std::max<DWORD>(saved_.BaudRate, 300));
      Sleep(static_cast<DWORD>(
          std::clamp(std::min(sending, left), std::chrono::milliseconds(1), kAskInterval).count()));
    }
  }

  int carrier() override {
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(port_, &errors, &status) == 0) return 0;  // the port is gone
    take_comm_event();
    if (modem_status_) {
      DWORD lines = 0;
      if (GetCommModemStatus(port_, &lines) != 0) return (lines & MS_RLSD_ON) != 0 ? 1 : 0;
      if (!status_unsupported(GetLastError())) return 0;
      modem_status_ = false;
    }
    return 1;
  }

  [[nodiscard]] HangupPoll hangup_poll() const override {
    return comm_wait_armed_ ? HangupPoll{win32::from_handle(comm_wait_.hEvent)} : HangupPoll{};
  }

  [[nodiscard]] HANDLE hangup_event() const override {
    return comm_wait_armed_ ? comm_wait_.hEvent : nullptr;
  }
  bool caller_gone() override { return carrier() == 0; }

  void discard_pending() override {
    // Nobody is left to receive it, and the close would wait for it.
    (void)PurgeComm(port_, PURGE_TXABORT | PURGE_TXCLEAR);
  }

  int close() override {
    if (port_ == nullptr) return -1;
    shutdown::forget_caller_line();
    // A new mask ends a WaitCommEvent under way.
    if (mask_changed_) (void)SetCommMask(port_, saved_mask_);
    if (comm_wait_armed_) {
      (void)CancelIoEx(port_, &comm_wait_);
      DWORD unused = 0;
      (void)GetOverlappedResult(port_, &comm_wait_, &unused, TRUE);
      comm_wait_armed_ = false;
    }
    if (comm_wait_.hEvent != nullptr) CloseHandle(comm_wait_.hEvent);
    comm_wait_.hEvent = nullptr;
    if (settings_changed_) {
      DCB back = saved_;
      (void)SetCommState(port_, &back);
    }
    if (timeouts_changed_) (void)SetCommTimeouts(port_, &saved_timeouts_);
    const BOOL closed = CloseHandle(port_);
    port_ = nullptr;
    if (closed != 0) return 0;
    win32::set_errno_from_last_error();
    return -1;
  }

  [[nodiscard]] bool is_device_of(os::Handle h) const override {
    return port_ != nullptr && same_open_file(win32::from_handle(port_), h);
  }

  [[nodiscard]] std::chrono::milliseconds stall_limit() const override {
    return writer_.line().stall_limit;
  }

 private:
  // Starts the wait for a change of RLSD, on a port opened for overlapped
  // I/O (on another, WaitCommEvent would hold the thread).
  void arm_comm_wait() {
    comm_wait_armed_ = false;
    if (writer_.line().io != LineHandle::Io::overlapped) return;
    if (comm_wait_.hEvent == nullptr) {
      comm_wait_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (comm_wait_.hEvent == nullptr) return;
      if (SetCommMask(port_, EV_RLSD) == 0) return;
      mask_changed_ = true;
    }
    const HANDLE event = comm_wait_.hEvent;
    comm_wait_ = OVERLAPPED{};
    comm_wait_.hEvent = event;
    if (WaitCommEvent(port_, &comm_events_, &comm_wait_) != 0 ||
        GetLastError() == ERROR_IO_PENDING) {
      comm_wait_armed_ = true;
      return;
    }
    // The driver has no such wait: the port is asked instead.
    (void)SetCommMask(port_, saved_mask_);
    mask_changed_ = false;
  }

  // A WaitCommEvent that has ended is started again.
  void take_comm_event() {
    if (!comm_wait_armed_ || !HasOverlappedIoCompleted(&comm_wait_)) return;
    DWORD unused = 0;
    (void)GetOverlappedResult(port_, &comm_wait_, &unused, FALSE);
    arm_comm_wait();
  }

  HANDLE port_;
  DCB saved_;
  DWORD saved_mask_ = 0;
  bool settings_changed_ = false;
  bool mask_changed_ = false;
  COMMTIMEOUTS saved_timeouts_{};
  bool timeouts_changed_ = false;
  LineWriter writer_;
  bool modem_status_ = true;  // GetCommModemStatus works on this port
  OVERLAPPED comm_wait_{};
  DWORD comm_events_ = 0;
  bool comm_wait_armed_ = false;
};

}  // namespace

bool is_serial_port(HANDLE h, DCB* settings) {
  if (GetFileType(h) != FILE_TYPE_CHAR) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(h, &dcb) == 0) return false;
  if (settings != nullptr) *settings = dcb;
  return true;
}

std::unique_ptr<LineDevice> adopt_serial_port(HANDLE port, const LineOptions& options) {
  DCB saved{};
  if (!is_serial_port(port, &saved)) {
    errno = ENOTTY;
    CloseHandle(port);
    return nullptr;
  }
  return std::make_unique<SerialDevice>(port, saved, options);
}

}  // namespace vorlix::doorlink
