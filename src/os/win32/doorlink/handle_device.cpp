// The remote line on what else standard output may be: a pipe that a host
// reads, a console, another character device (NUL); and the null device of
// a local call.
//
// Nothing is set and nothing drained: a write that has returned has handed
// its bytes over. A pipe's carrier is its other end: the pipe's state says
// whether its reader has closed it, without writing or reading; a console
// or another device has no caller to lose (closing a console is a console
// event, which ends the door: common/shutdown.h). None has an event to wait
// on: a pause asks the line every 50 ms.
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <utility>

#include "common/file_info.h"
#include "os/win32/common/errors.h"
#include "os/win32/common/native_handle.h"
#include "os/win32/doorlink/devices.h"
#include "os/win32/doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

// The states of a pipe whose other end is gone.
constexpr ULONG kPipeDisconnected = 1;  // FILE_PIPE_DISCONNECTED_STATE
constexpr ULONG kPipeClosing = 4;       // FILE_PIPE_CLOSING_STATE

class HandleDevice final : public LineDevice, public WriteWatch {
 public:
  HandleDevice(HANDLE h, HandleKind kind, const LineOptions& options)
      : h_(h),
        kind_(kind),
        writer_({h,
                 is_overlapped_handle(h) ? LineHandle::Io::overlapped : LineHandle::Io::synchronous,
                 options.stall_limit}) {}

  ~HandleDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    return writer_.write_all(std::string_view(bytes.data(), bytes.size()), *this);
  }

  int drain() override { return 0; }

  int carrier() override {
    if (kind_ != HandleKind::pipe) return 1;
    IO_STATUS_BLOCK status{};
    FILE_PIPE_LOCAL_INFORMATION pipe{};
    if (!NT_SUCCESS(
            NtQueryInformationFile(h_, &status, &pipe, sizeof pipe, FilePipeLocalInformation)))
      return 1;  // a pipe the system tells nothing of: present until a write fails
    return pipe.NamedPipeState == kPipeClosing || pipe.NamedPipeState == kPipeDisconnected ? 0 : 1;
  }

  bool caller_gone() override { return carrier() == 0; }

  int close() override {
    if (h_ == nullptr) return -1;
    const BOOL closed = CloseHandle(h_);
    h_ = nullptr;
    if (closed != 0) return 0;
    win32::set_errno_from_last_error();
    return -1;
  }

  [[nodiscard]] bool is_device_of(os::Handle h) const override {
    return h_ != nullptr && same_open_file(win32::from_handle(h_), h);
  }

  [[nodiscard]] std::chrono::milliseconds stall_limit() const override {
    return writer_.line().stall_limit;
  }

 private:
  HANDLE h_;
  HandleKind kind_;
  LineWriter writer_;
};

class NullLine final : public LineDevice {
 public:
  int write_all(std::span<const char> /*bytes*/) override { return 0; }
  int drain() override { return 0; }
  int carrier() override { return 1; }
  int close() override { return std::exchange(open_, false) ? 0 : -1; }

 private:
  bool open_ = true;
};

}  // namespace

std::unique_ptr<LineDevice> adopt_handle(HANDLE h, HandleKind kind, const LineOptions& options) {
  return std::make_unique<HandleDevice>(h, kind, options);
}

std::unique_ptr<LineDevice> null_line() {
  return std::make_unique<NullLine>();
}

}  // namespace vorlix::doorlink
