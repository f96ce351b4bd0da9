// What must be put back when the door ends, however it ends, and the
// handlers of the system's ending events that end it.
//
// The record
// ----------
//
// The record holds the caller's line (its handle and the settings to put
// back), the operator's terminal (its handle, and its settings while the
// door has changed them) and the words of the log line. The program tells
// the record at once whenever one of these changes; restore() puts back
// what it holds. Every end goes through restore(): a complete run and the
// critical-error end from the program's main path, an ending event from
// its handler.
//
// Ending events
// -------------
//
// An ending event (on POSIX the signals whose default action ends the
// process: src/os/posix/common/shutdown.h says which, and how a hangup of
// the caller's line is only noted) ends the door at once: restore(), one
// log line, then the end the event would have brought without the handler,
// so that whoever sent it sees the door end by it. Once the program has
// taken the run's log line (take_log_line()), an event changes nothing:
// the door ends as that line says, a moment later.
//
// What a handler does
// -------------------
//
// Nothing a handler does waits: the terminals' settings are put back at
// once, the operator's terminal gets its reset only when it has room for
// it at once, and the log line is sent without waiting. Everything a
// handler reads is plain data written before it is marked valid.
//
// The system's part
// -----------------
//
// The parts that record the system's own settings (a terminal's termios on
// POSIX) are declared with the system's part.
#pragma once

#include <string_view>

#include "system/native.h"

namespace vorlix::shutdown {

// Installs the handlers of the ending events; once.
void install_signal_handlers();

// The operator's terminal is fd (kNoHandle: none, or not to be written):
// an end by an ending event gives it normal colours and a visible cursor,
// when it has room for them at once.
void operator_terminal(os::Handle fd);

// The words a log line of an end by an ending event carries after the
// event's name (the configuration, the caller's line); cut to 700 bytes.
void set_log_context(std::string_view text);

// The program's main path is about to write the run's one log line: true
// when it is its to write (no handler has written one). From now on the
// ending events are held, and the door ends as the line says.
[[nodiscard]] bool take_log_line();

// Puts back the caller line's settings and the operator terminal's
// settings, colours and cursor, as far as the record holds them. Safe in a
// handler; does nothing twice.
void restore();

}  // namespace vorlix::shutdown
