#include "common/system_log.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "common/fixed_text.h"

namespace vorlix {

namespace {

constexpr const char* kSocketPath = "/dev/log";
constexpr int kFacilityUser = 1 << 3;
// A syslog line of RFC 3164 is at most 1024 bytes; longer ones are cut by
// many receivers anyway.
constexpr std::size_t kLineMax = 1024;
constexpr std::size_t kIdentMax = 64;

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Written once before any line is sent, read by log_line (possibly in a
// signal handler) only afterwards. (The integrity test of the program file
// changes a byte of this initial name: nothing reads it before main.)
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): log_line reads
// them in a signal handler too.
std::array<char, kIdentMax> g_ident{'v', 'o', 'r', 'l', 'i', 'x'};
std::size_t g_ident_size = 6;
long g_utc_offset_s = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

struct Civil {
  long year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// The calendar date of a day count since 1970-01-01 (the proleptic
// Gregorian calendar, in 400-year eras of 146097 days).
Civil civil_from_days(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned long>(days - era * 146097);
  const unsigned long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned long mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const long year = static_cast<long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// line must be followed by a zero byte in memory: a stream socket is sent
// that too. The socket is non-blocking from the start: a receiver that is
// missing, stalled or whose queue is full refuses the line at once
// (ECONNREFUSED, EAGAIN) and the line is dropped; nothing here ever waits.
bool send_to(int type, std::string_view line, int& error) {
  const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = errno;
    return false;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, kSocketPath, std::strlen(kSocketPath) + 1);
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    // A stream socket needs the end of the line marked; syslog(3) uses a
    // zero byte.
    const std::size_t n = type == SOCK_STREAM ? line.size() + 1 : line.size();
    ssize_t r = 0;
    do {
      r = ::send(fd, line.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    sent = r == static_cast<ssize_t>(n);
  }
  error = errno;
  (void)::close(fd);
  return sent;
}

}  // namespace

void set_log_identity(std::string_view ident, std::string_view /*beside*/) {
  g_ident_size = std::min(ident.size(), kIdentMax);
  std::memcpy(g_ident.data(), ident.data(), g_ident_size);
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local) != nullptr) g_utc_offset_s = local.tm_gmtoff;
}

bool log_line(LogSeverity severity, std::string_view text) {
  std::array<char, kLineMax + 1> buffer{};
  FixedText line(buffer.data(), kLineMax);  // one byte kept for a stream's end mark
  line.add('<').add_number(kFacilityUser | static_cast<int>(severity)).add('>');

  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long local = static_cast<long>(now.tv_sec) + g_utc_offset_s;
  const long days = (local >= 0 ? local : local - 86399) / 86400;
  const long seconds = local - days * 86400;
  const Civil date = civil_from_days(days);
  line.add(kMonths[date.month - 1]).add(' ').add_number(date.day, 2, ' ').add(' ');
  line.add_number(seconds / 3600, 2).add(':').add_number(seconds / 60 % 60, 2).add(':');
  line.add_number(seconds % 60, 2).add(' ');

  line.add(std::string_view(g_ident.data(), g_ident_size))
      .add('[')
      .add_number(static_cast<long>(::getpid()))
      .add("]: ")
      .add(text);
  const std::string_view out = line.view();  // the buffer's zero byte follows it
  int error = 0;
  if (send_to(SOCK_DGRAM, out, error)) return true;
  return error == EPROTOTYPE && send_to(SOCK_STREAM, out, error);
}

}  // namespace vorlix
