// Which line the caller is on, as the door information file and the
// configuration name it: a device by path, the door's standard output, or a
// descriptor the host handed down (a socket or a terminal).
#pragma once

#include <string>

#include "system/native.h"

namespace vorlix::doorlink {

struct LineTarget {
  enum class Kind {
    null_device,      // a local call: everything goes to /dev/null
    device,           // a character device: path
    standard_output,  // the door's standard output, whatever it is
    socket,           // an inherited socket descriptor: fd
    terminal,         // an inherited terminal descriptor: fd
  };
  Kind kind = Kind::null_device;
  std::string path;
  os::Handle fd = os::kNoHandle;

  friend bool operator==(const LineTarget&, const LineTarget&) = default;
};

// How the line reads in a log: "/dev/ttyS0", "standard output", "socket 5".
std::string describe(const LineTarget& target);

// True when target is the open file that out_fd is open on: standard
// output itself, the same character device, or the same socket or pipe.
bool is_same_file_as(const LineTarget& target, os::Handle out_fd);

}  // namespace vorlix::doorlink
