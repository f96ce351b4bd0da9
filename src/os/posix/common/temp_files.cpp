// The temporary files' handlers on POSIX: a cleanup on the signal chain
// that unlinks every listed file (unlink(2) is async-signal-safe); the
// chain then ends the program as the signal would have without a handler.
#include "common/temp_files.h"

#include <signal.h>
#include <unistd.h>

#include <array>

#include "os/posix/common/signal_chain.h"

namespace vorlix {

namespace {

constexpr std::array kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void remove_listed(int /*sig*/) {
  for_each_listed_temp_file([](const char* path) { (void)::unlink(path); });
}

}  // namespace

void remove_temp_files_on_signals() {
  (void)signal_chain::add_cleanup(&remove_listed);
  signal_chain::catch_signals(kSignals);
}

}  // namespace vorlix
