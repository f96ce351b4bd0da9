// The door's exit codes.
#pragma once

namespace vorlix::presenter {

inline constexpr int kExitComplete = 0;       // help shown, or a complete run
inline constexpr int kExitFailure = 1;        // after any operator message
inline constexpr int kExitCriticalError = 2;  // the caller's line failed for good mid-run
inline constexpr int kExitOutputError = 74;   // help or version not written (EX_IOERR)
inline constexpr int kExitCloseFailed = 255;  // complete run, but the line refused to close

}  // namespace vorlix::presenter
