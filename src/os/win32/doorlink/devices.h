// The kinds of line open_line() makes on Windows (internal to doorlink).
// Each takes a handle of the door's own (opened, duplicated or handed down
// by the host) and closes it with the line.
#pragma once

#include <windows.h>

#include <memory>

#include "doorlink/line_device.h"

namespace vorlix::doorlink {

// True when h is a serial port: a character device whose settings read
// (GetCommState); settings, when given, get them.
bool is_serial_port(HANDLE h, DCB* settings = nullptr);

// A serial port, set raw at its own speed; its settings are put back at
// the close.
std::unique_ptr<LineDevice> adopt_serial_port(HANDLE port, const LineOptions& options);

// The socket layer started for this process, once: false with errno set
// when it cannot be.
bool sockets_ready();
// A socket of this process's own on the connection of h, a socket that
// another process made (inherited, or handed over as a standard handle):
// INVALID_SOCKET with errno ENOTSOCK when h is no connected stream socket,
// and h is left as it is either way.
SOCKET own_socket_of(HANDLE h);
// A connected stream socket of the door's own; telnet doubles every byte
// 255.
std::unique_ptr<LineDevice> adopt_socket(SOCKET s, bool telnet, const LineOptions& options);

// A pipe, a console, or another character device (NUL) that standard
// output is.
enum class HandleKind { pipe, console, character_device };
std::unique_ptr<LineDevice> adopt_handle(HANDLE h, HandleKind kind, const LineOptions& options);

// The null device: takes every byte, keeps none, never loses its caller.
std::unique_ptr<LineDevice> null_line();

}  // namespace vorlix::doorlink
