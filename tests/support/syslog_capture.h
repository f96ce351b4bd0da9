// A syslog socket of the test's own in place of /dev/log, for one program
// and its children: the program runs in a mount namespace of its own, where
// /dev is a folder holding that socket (and null, zero, urandom, tty, ptmx
// and pts bound from the real /dev), so the program sends its log lines to
// the test, unchanged, through the path it always uses.
//
//   SyslogCapture log;
//   ProcessOptions o = ...;
//   o.in_child = log.in_child();
//   ... run ...
//   std::vector<std::string> lines = log.wait_for_lines(1);
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorlix::testing {

class SyslogCapture {
 public:
  SyslogCapture();
  SyslogCapture(const SyslogCapture&) = delete;
  SyslogCapture& operator=(const SyslogCapture&) = delete;
  ~SyslogCapture();

  // For ProcessOptions::in_child: the mount namespace with the socket.
  [[nodiscard]] std::function<bool()> in_child() const;
  // Lets a program that runs as another user than the test log too.
  void open_to_every_user() const;

  // Every datagram received so far, and those that come until `count` are
  // there or the limit passes.
  std::vector<std::string> wait_for_lines(
      std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Those of the program named ident (its children may log too), until
  // `count` of them are there or the limit passes.
  std::vector<std::string> wait_for_lines_of(
      const std::string& ident, std::size_t count,
      std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The text of a line after its "<PRI>Mmm dd hh:mm:ss IDENT[PID]: ".
  static std::string message_of(const std::string& line);

  // A receiver that has stopped reading: fills the socket's queue, so that
  // every sender from now on finds it full.
  void fill();

 private:
  TempDir dir_;
  std::string dev_;  // the folder that stands for /dev
  int socket_ = -1;
  std::vector<std::string> lines_;
  std::vector<int> fillers_;  // the senders whose datagrams fill the queue
};

}  // namespace vorlix::testing
