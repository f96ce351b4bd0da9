// The one handler of the signals that end a program, and the cleanups that
// hang on it: the list of temporary files a tool must not leave behind
// (temp_files.h) and the door's record of what every end puts back
// (shutdown.h). Each part adds its cleanup, and the program says which
// signals it ends by; the parts never install handlers of their own, so
// that none can take a signal from another.
//
// What the handler does
// ---------------------
//
// With a signal that comes:
//  1. The filter, when the program set one, may take it as a notice only
//     (the door: a SIGHUP while the caller's line is watched is the caller
//     hanging up). The handler then returns, and nothing else happens.
//  2. The first end takes the program: this handler's, another thread's,
//     or the program's own main path (claim_end()). A handler that comes
//     later returns at once, and the program ends the way the first end
//     chose, a moment later.
//  3. The cleanups run, the one added last first.
//  4. The program ends by that signal, as it would have without a handler
//     (end_by_default_action()).
// While it runs, every signal the chain catches is held back.
//
// Calling sequence
// ----------------
//
// Once, early in main:
//   signal_chain::add_cleanup(&put_my_things_back);  // each part its own
//   signal_chain::catch_signals(kMySignals, rules);
//   ...
//   if (signal_chain::claim_end()) ...   // only a program that ends in words of its own
//
// Errors
// ------
//
// None are reported. A signal the system does not have is left out; a
// cleanup beyond kMaxCleanups is not added (false).
//
// Async-signal safety
// -------------------
//
// Cleanups are plain function pointers, published atomically; the handler
// reads only those and atomic flags, and calls only async-signal-safe
// functions (POSIX.1-2017 2.4.3). A cleanup must keep to that too, and must
// not wait.
#pragma once

#include <signal.h>

#include <cstddef>
#include <span>

namespace vorlix::signal_chain {

// Runs in the handler, before the program ends by sig.
using Cleanup = void (*)(int sig);
// True when sig is only a notice (see above); runs in the handler.
using Filter = bool (*)(int sig);

inline constexpr std::size_t kMaxCleanups = 4;

// Adds fn to the chain; adding it again changes nothing. False when the
// chain is full.
bool add_cleanup(Cleanup fn);

// Sets the one filter (null: none).
void set_filter(Filter fn);

struct CatchRules {
  // A signal caught even when it came ignored (0: none). The door catches
  // SIGHUP so, to learn of its caller's hangup under nohup.
  int even_if_ignored = 0;
  // The signals caught are unblocked too: one the parent left blocked, and
  // pending (an alarm gone off before the exec), comes now.
  bool unblock = false;
};

// Puts the chain's handler on each of signals that the program has not
// given another disposition: one that came ignored stays ignored (but
// rules.even_if_ignored), one with a handler of someone else's (a test
// harness) keeps it. Calling it again for signals caught already changes
// nothing. One system call a signal, and two for all of them: the signals
// are held while the handlers change, so that none comes in between.
void catch_signals(std::span<const int> signals, const CatchRules& rules = {});

// True when sig came ignored when catch_signals looked at it. Safe in a
// handler.
[[nodiscard]] bool came_ignored(int sig);

// True when the chain catches sig (its handler is installed on it).
[[nodiscard]] bool catches(int sig);

// The program ends by itself from now on (its main path is about to write
// its last words): true when that end is its own, false when a handler
// took the end first (in another thread; the program ends by that signal
// in a moment). Either way the signals the chain catches are held in this
// thread from now on, so that no stream of them, however long, keeps it
// from ending.
[[nodiscard]] bool claim_end();

// Holds back, in this thread for its lifetime, every signal the chain
// catches: one that comes meanwhile is delivered at the end of the scope.
// Nothing when the chain catches none.
class SignalsHeld {
 public:
  SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld();

 private:
  bool held_ = false;
  sigset_t old_{};  // the thread's mask before
};

// Ends the process by sig as though no handler had caught it: its default
// action again, sig unblocked and raised (_exit(128 + sig) should that
// action not end the process). Safe in a signal handler.
[[noreturn]] void end_by_default_action(int sig);

}  // namespace vorlix::signal_chain
