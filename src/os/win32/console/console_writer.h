// The console's own writer: the thread that a never-waiting writer hands
// its pieces to (console/output_channel.h on Windows), since a console
// whose window holds a selection (QuickEdit), or whose terminal stopped
// reading, keeps every call that writes to it waiting until it is let go.
// "Room" is the writer being idle. The end's last work for the console
// goes through here too, so that no end waits on a frozen console for
// longer than it allows.
#pragma once

#include <windows.h>

#include "os/win32/common/shutdown.h"

namespace vorlix::console::win32 {

// shutdown::ConsoleEnd: waits up to wait_ms for the writer of the
// operator's console to finish its piece (not at all once it was found
// stuck), then writes nothing more for the program; gives reset_on its
// colours and cursor back and puts saved back, on a thread of their own,
// waited for in the rest of that time.
void end_console(os::Handle reset_on, const shutdown::ConsoleSettings* saved, DWORD wait_ms);

}  // namespace vorlix::console::win32
