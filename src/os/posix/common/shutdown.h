// The door's end handlers on POSIX (common/shutdown.h is what every part
// sees), and the parts of the record that hold a terminal's termios.
//
// Signals
// -------
//
// Every signal whose default action ends the process (SIGTERM, SIGINT,
// SIGQUIT, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals; not
// SIGPIPE, which the program ignores, nor the faults) ends the door at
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
// Async-signal safety
// -------------------
//
// Nothing a handler does waits: the terminals' settings are put back with
// TCSANOW, the operator's terminal gets its reset only when it has room for
// it at once, and the log line goes out on a non-blocking socket. Every
// call a handler makes is async-signal-safe (POSIX.1-2017 2.4.3).
//
// The signal chain
// ----------------
//
// The handler is the signal chain's (signal_chain.h): the record hangs on
// it as a cleanup and the hangup rule as its filter, beside the tools' list
// of temporary files, so that neither takes a signal from the other.
#pragma once

#include <termios.h>

#include "common/shutdown.h"

namespace vorlix::shutdown {

// The caller's line is open on fd: a SIGHUP is now a hangup. restore, when
// given, are the settings to put back on it (a terminal).
void watch_caller_line(int fd, const termios* restore);
// The line's own close put its settings back; it is not watched any more.
void forget_caller_line();
// True once a SIGHUP came while the line was watched.
[[nodiscard]] bool hangup_seen();
void clear_hangup();

// The door changed the settings of the terminal fd; saved are the old ones.
void operator_settings_changed(int fd, const termios& saved);
// They are back as they were.
void operator_settings_restored();

}  // namespace vorlix::shutdown
