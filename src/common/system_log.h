// One line to the system log: on POSIX the local syslog socket (/dev/log),
// facility user, "<PRI>Mmm dd hh:mm:ss IDENT[PID]: TEXT" as syslog(3)
// writes it (src/os/posix/common/system_log.cpp).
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
// offset they are stamped with, taken now. beside: the configuration's
// path, for a system whose log is a file of the program's own (IDENT.LOG
// in the configuration's folder); the syslog socket needs none.
void set_log_identity(std::string_view ident, std::string_view beside = {});

// Sends text (cut to what a syslog line holds) as one line; false when no
// syslog socket took it.
bool log_line(LogSeverity severity, std::string_view text);

}  // namespace vorlix
