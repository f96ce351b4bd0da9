// The configuration vorlix-check takes when none is named: that of the door
// in the folder it is run in.
#pragma once

#include <string>

namespace vorlix::check {

struct FolderConfig {
  std::string name;     // the file's name in the folder, when one was found
  std::string problem;  // else what the user must do, as one line
};

// The configuration of the door in folder: its one file whose name ends in
// ".CTL" (in any case, as the door finds it); of several, the one that a
// program of its name stands beside (the door named glow, or GLOW.EXE,
// reads glow.CTL). None, or several of which not exactly one has its
// program, gives a problem that names them.
FolderConfig folder_config(const std::string& folder);

}  // namespace vorlix::check
