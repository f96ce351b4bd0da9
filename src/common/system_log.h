// One line to the system log: the local syslog socket (/dev/log), facility
// user, "<PRI>Mmm dd hh:mm:ss IDENT[PID]: TEXT" as syslog(3) writes it.
//
// Everything after set_log_identity() is safe in a signal handler: the line
// is put together with plain byte copies (no stdio, no allocation, the local
// time from an offset taken beforehand) and sent with socket(2), connect(2)
// and send(2), none of which waits: a host without a syslog socket, or with
// a receiver that is not reading, simply gets no line.
#pragma once

#include <string_view>

namespace vorlix {

enum class LogSeverity { error = 3, notice = 5, info = 6 };

// The name the lines carry (at most 64 bytes are kept), and the local time
// offset they are stamped with, taken now.
void set_log_identity(std::string_view ident);

// Sends text (cut to what a syslog line holds) as one line; false when no
// syslog socket took it.
bool log_line(LogSeverity severity, std::string_view text);

// Appends to a fixed buffer without allocating: the formatting that a
// signal handler may use.
class FixedText {
 public:
  FixedText(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  FixedText& add(std::string_view text);
  FixedText& add(char c);
  FixedText& add_number(long n, int min_digits = 1, char pad = '0');
  [[nodiscard]] std::string_view view() const { return {buffer_, used_}; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace vorlix
