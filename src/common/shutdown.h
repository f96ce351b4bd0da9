// What must be put back when the door ends, however it ends, and the signal
// handlers that end it.
//
// The record holds the caller's line (its descriptor and the settings to put
// back), the operator's terminal (its descriptor, and its settings while the
// door has changed them) and the words of the log line. The program tells
// the record at once whenever one of these changes; restore() puts back
// what it holds. Every end goes through restore(): a complete run and the
// critical-error end from the program's main path, a signal from its handler.
//
// Signals: every signal whose default action ends the process (SIGTERM,
// SIGINT, SIGQUIT, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals;
// not SIGPIPE, which the program ignores, nor the faults) ends the door at
// once: restore(), one log line, then the signal's default action raised
// again, so that whoever sent it sees the door end by it (never with a core
// file). SIGHUP does the same while no caller's line is watched; while one
// is, it is the caller hanging up: it is only noted (hangup_seen()), and
// the line reports a lost carrier. A signal inherited as ignored (nohup, a
// background job) stays ignored, except SIGHUP as a hangup of a watched
// line; one inherited as blocked is unblocked, so one already pending (an
// alarm the host left behind) ends the door at once. No handler restarts an
// interrupted call (no SA_RESTART): a write blocked on the line returns to
// its loop, which decides. Once the program has taken the run's log line
// (take_log_line()), a signal changes nothing: the door ends as that line
// says, a moment later; the ending signals are held from then on, so that a
// stream of them (the real-time ones queue) cannot keep the door from that
// end.
//
// SIGTTOU and SIGTTIN are ignored: a door started in the background of its
// operator's terminal under `stty tostop` writes to it as a foreground
// writer would, and is never stopped by it (a read from it gives EIO).
//
// Nothing a handler does waits: the terminals' settings are put back with
// TCSANOW, the operator's terminal gets its reset only when it has room for
// it at once, and the log line goes out on a non-blocking socket.
//
// Everything a handler reads is plain data written before it is marked
// valid, and every call it makes is async-signal-safe (POSIX.1-2017 2.4.3).
//
// The handler is the signal chain's (signal_chain.h): the record hangs on
// it as a cleanup and the hangup rule as its filter, beside the tools' list
// of temporary files, so that neither takes a signal from the other.
#pragma once

#include <termios.h>

#include <string_view>

namespace vorlix::shutdown {

// Installs the handlers of the ending signals and unblocks them, and
// ignores SIGTTOU and SIGTTIN; once.
void install_signal_handlers();

// The caller's line is open on fd: a SIGHUP is now a hangup. restore, when
// given, are the settings to put back on it (a terminal).
void watch_caller_line(int fd, const termios* restore);
// The line's own close put its settings back; it is not watched any more.
void forget_caller_line();
// True once a SIGHUP came while the line was watched.
[[nodiscard]] bool hangup_seen();
void clear_hangup();

// The operator's terminal is fd (-1: none, or not to be written): an end by
// a signal gives it normal colours and a visible cursor, when it has room
// for them at once.
void operator_terminal(int fd);
// The door changed the settings of the terminal fd; saved are the old ones.
void operator_settings_changed(int fd, const termios& saved);
// They are back as they were.
void operator_settings_restored();

// The words a log line of an end by signal carries after the signal's name
// (the configuration, the caller's line); cut to 700 bytes.
void set_log_context(std::string_view text);

// The program's main path is about to write the run's one log line: true
// when it is its to write (no signal's handler has written one). From now on
// the ending signals are held, and the door ends as the line says.
[[nodiscard]] bool take_log_line();

// Puts back the caller line's settings and the operator terminal's
// settings, colours and cursor, as far as the record holds them. Safe in a
// signal handler; does nothing twice.
void restore();

}  // namespace vorlix::shutdown
