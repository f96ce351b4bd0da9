// The temporary files' handlers on Windows: a cleanup on the console
// events' chain (signal_chain.h) that deletes every listed file; the chain
// then ends the program as the event would have without a handler.
// The maker of a temporary file holds signal_chain::SignalsHeld from its
// creation until it is listed, so the cleanup never misses one.
#include "common/temp_files.h"

#include <windows.h>

#include <array>

#include "os/win32/common/signal_chain.h"

namespace vorlix {

namespace {

void remove_listed(DWORD /*event*/) {
  for_each_listed_temp_file([](const char* path) {
    // The list holds UTF-8 paths of at most 4096 bytes: as many UTF-16
    // units at the most.
    std::array<wchar_t, 4097> wide{};
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), static_cast<int>(wide.size())) > 0)
      (void)DeleteFileW(wide.data());
  });
}

}  // namespace

void remove_temp_files_on_signals() {
  (void)signal_chain::add_cleanup(&remove_listed);
  signal_chain::catch_events();
}

}  // namespace vorlix
