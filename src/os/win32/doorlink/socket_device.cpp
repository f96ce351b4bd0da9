// The remote line on a socket: the caller's connection that a host handed
// down (DOOR32.SYS comm type 2), or a socket that standard output is.
//
// The host's socket is adopted: the door makes a socket of its own on the
// same connection (WSADuplicateSocketW to this process, WSASocketW from the
// protocol information), on which every call of the socket layer works as
// on a socket it made, and closes the handle it was handed (a standard
// handle stays). The connection stays the host's: the door never shuts it
// down, and closing its own socket leaves it up.
//
// The door selects FD_CLOSE, FD_READ and FD_WRITE on its socket
// (WSAEventSelect): its event is what a pause and a write waiting for room
// wait on. The selection makes the socket non-blocking, for the host's
// handle too (both are one socket), so the close takes it off and makes the
// socket blocking again, as a host hands one to a door.
//
// The carrier lasts until the peer closes or resets the connection, learnt
// without reading what the caller typed: FD_CLOSE. The socket layer tells
// FD_CLOSE only once every byte of input has been read, so while the
// caller's input lies unread, the connection's TCP state tells instead: a
// peer that closed its side has sent its FIN, and the connection waits to
// be closed (CLOSE_WAIT) or is closing.
#include <winsock2.h>
// After the socket layer, whose types they take:
#include <iphlpapi.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_info.h"
#include "os/win32/common/caller_line.h"
#include "os/win32/common/errors.h"
#include "os/win32/doorlink/devices.h"
#include "os/win32/doorlink/line_io.h"

namespace vorlix::doorlink {

namespace {

constexpr char kTelnetIac = static_cast<char>(255);

// The TCP states of a connection whose peer has closed its side.
bool peer_closed_state(DWORD state) {
  return state == MIB_TCP_STATE_CLOSE_WAIT || state == MIB_TCP_STATE_LAST_ACK ||
         state == MIB_TCP_STATE_CLOSING || state == MIB_TCP_STATE_TIME_WAIT ||
         state == MIB_TCP_STATE_CLOSED;
}

// Where a connection runs: its two ends as the TCP table writes them.
struct Ends {
  sockaddr_storage local{};
  sockaddr_storage peer{};
};

// True when the system's table of TCP connections shows this connection
// with its peer's side closed; false when it shows it open, or not at all.
bool table_shows_peer_closed(const Ends& ends, std::vector<char>& table) {
  const int family = ends.local.ss_family;
  if (family != AF_INET && family != AF_INET6) return false;
  for (int tries = 0; tries < 3; ++tries) {
    auto size = static_cast<DWORD>(table.size());
    const DWORD r = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE,
                                        static_cast<ULONG>(family), TCP_TABLE_OWNER_PID_ALL, 0);
    if (r == ERROR_INSUFFICIENT_BUFFER) {
      table.resize(size + size / 4);
      continue;
    }
    if (r != NO_ERROR) return false;
    if (family == AF_INET) {
      const auto& local = reinterpret_cast<const sockaddr_in&>(ends.local);
      const auto& peer = reinterpret_cast<const sockaddr_in&>(ends.peer);
      const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
      for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = rows->table[i];
        if (row.dwLocalAddr == local.sin_addr.s_addr &&
            static_cast<u_short>(row.dwLocalPort) == local.sin_port &&
            row.dwRemoteAddr == peer.sin_addr.s_addr &&
            static_cast<u_short>(row.dwRemotePort) == peer.sin_port)
          return peer_closed_state(row.dwState);
      }
      return false;
    }
    const auto& local = reinterpret_cast<const sockaddr_in6&>(ends.local);
    const auto& peer = reinterpret_cast<const sockaddr_in6&>(ends.peer);
    const auto* rows = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(table.data());
    for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = rows->table[i];
      if (std::memcmp(row.ucLocalAddr, &local.sin6_addr, 16) == 0 &&
          static_cast<u_short>(row.dwLocalPort) == local.sin6_port &&
          std::memcmp(row.ucRemoteAddr, &peer.sin6_addr, 16) == 0 &&
          static_cast<u_short>(row.dwRemotePort) == peer.sin6_port)
        return peer_closed_state(row.dwState);
    }
    return false;
  }
  return false;
}

class SocketDevice final : public LineDevice, public WriteWatch {
 public:
  SocketDevice(SOCKET s, WSAEVENT event, bool telnet, const LineOptions& options)
      : s_(s),
        event_(event),
        telnet_(telnet),
        writer_({reinterpret_cast<HANDLE>(s), LineHandle::Io::socket, options.stall_limit}) {
    int size = sizeof ends_.local;
    if (getsockname(s_, reinterpret_cast<sockaddr*>(&ends_.local), &size) != 0)
      ends_.local.ss_family = AF_UNSPEC;
    size = sizeof ends_.peer;
    if (getpeername(s_, reinterpret_cast<sockaddr*>(&ends_.peer), &size) != 0)
      ends_.local.ss_family = AF_UNSPEC;
    shutdown::watch_socket_line(static_cast<os::Handle>(s_));
    (void)take_events();  // the FD_WRITE that a new selection tells at once
  }

  ~SocketDevice() override { (void)close(); }

  int write_all(std::span<const char> bytes) override {
    std::string_view out(bytes.data(), bytes.size());
    if (telnet_ && out.find(kTelnetIac) != std::string_view::npos) {
      // The telnet escape: a data byte 255 goes out as 255 255.
      escaped_.clear();
      for (const char c : out) {
        escaped_.push_back(c);
        if (c == kTelnetIac) escaped_.push_back(c);
      }
      out = escaped_;
    }
    return writer_.write_all(out, *this);
  }

  int drain() override { return 0; }

  int carrier() override {
    if (closed_) return 0;
    (void)take_events();
    if (closed_) return 0;
    u_long unread = 0;
    if (ioctlsocket(s_, FIONREAD, &unread) == 0 && unread > 0 &&
        table_shows_peer_closed(ends_, table_))
      closed_ = true;
    return closed_ ? 0 : 1;
  }

  [[nodiscard]] HangupPoll hangup_poll() const override {
    return {reinterpret_cast<os::Handle>(event_)};
  }

  [[nodiscard]] HANDLE hangup_event() const override { return event_; }
  bool caller_gone() override {
    // A reset shows in the next write's failure, as a line gone.
    return carrier() == 0 && !reset_;
  }

  int close() override {
    if (s_ == INVALID_SOCKET) return -1;
    shutdown::forget_caller_line();
    (void)WSAEventSelect(s_, nullptr, 0);
    u_long blocking = 0;
    (void)ioctlsocket(s_, FIONBIO, &blocking);
    const int r = closesocket(s_);
    if (r != 0) win32::set_errno_from_socket_error();
    s_ = INVALID_SOCKET;
    WSACloseEvent(event_);
    return r == 0 ? 0 : -1;
  }

  [[nodiscard]] bool is_device_of(os::Handle h) const override {
    return s_ != INVALID_SOCKET && same_open_file(static_cast<os::Handle>(s_), h);
  }

  [[nodiscard]] std::chrono::milliseconds stall_limit() const override {
    return writer_.line().stall_limit;
  }

 private:
  // What the socket layer has noted since it was last asked; FD_CLOSE
  // stays.
  bool take_events() {
    WSANETWORKEVENTS events{};
    if (WSAEnumNetworkEvents(s_, event_, &events) != 0) return false;
    if ((events.lNetworkEvents & FD_CLOSE) != 0) {
      closed_ = true;
      reset_ = events.iErrorCode[FD_CLOSE_BIT] != 0;
    }
    return true;
  }

  SOCKET s_;
  WSAEVENT event_;
  bool telnet_;
  LineWriter writer_;
  Ends ends_;
  bool closed_ = false;  // the peer closed or reset the connection
  bool reset_ = false;   // it reset it
  std::string escaped_;
  std::vector<char> table_;  // the TCP table, kept for the next look
};

}  // namespace

bool sockets_ready() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started == 0) return true;
  errno = win32::errno_of(static_cast<DWORD>(started));
  return false;
}

SOCKET own_socket_of(HANDLE h) {
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(reinterpret_cast<SOCKET>(h), GetCurrentProcessId(), &info) != 0) {
    errno = ENOTSOCK;
    return INVALID_SOCKET;
  }
  const SOCKET s = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    win32::set_errno_from_socket_error();
    return INVALID_SOCKET;
  }
  int type = 0;
  int size = sizeof type;
  sockaddr_storage peer{};
  int peer_size = sizeof peer;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0 ||
      type != SOCK_STREAM || getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    closesocket(s);
    errno = ENOTSOCK;
    return INVALID_SOCKET;
  }
  return s;
}

std::unique_ptr<LineDevice> adopt_socket(SOCKET s, bool telnet, const LineOptions& options) {
  const WSAEVENT event = WSACreateEvent();
  if (event == WSA_INVALID_EVENT || WSAEventSelect(s, event, FD_CLOSE | FD_READ | FD_WRITE) != 0) {
    win32::set_errno_from_socket_error();
    if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    closesocket(s);
    return nullptr;
  }
  return std::make_unique<SocketDevice>(s, event, telnet, options);
}

}  // namespace vorlix::doorlink
