// The end handlers' record of the caller's line on Windows: what an end by
// a console event (common/shutdown.h) puts back on the line before the
// process goes, as the line's own close does when the run ends.
//
// A serial port gets back the settings (DCB), the event mask and the
// time-outs it had before the door changed them. A socket the door has selected events on
// (WSAEventSelect, which also makes it non-blocking, for the door and the
// host alike: the socket is shared) gets its selection taken off and is
// made blocking again, as a host hands a socket to a door.
//
// The record is taken with a lock, so that the handler's thread never puts
// back settings on a line that the main path is closing at the same time.
#pragma once

#include <windows.h>

#include "system/native.h"

namespace vorlix::shutdown {

// The caller's line is the serial port `port`; settings and timeouts
// (null: the door changes none) and mask are what to put back on it.
void watch_serial_line(os::Handle port, const DCB* settings, DWORD mask,
                       const COMMTIMEOUTS* timeouts);
// The caller's line is the socket `socket`, with events selected on it.
void watch_socket_line(os::Handle socket);
// The line's own close is putting its settings back: nothing is left for
// the record to do.
void forget_caller_line();

// Puts back what the record holds, once (restore() calls it).
void restore_caller_line();

}  // namespace vorlix::shutdown
