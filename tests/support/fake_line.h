// A remote-line device that records what reaches it, for tests of the
// stream and the presenter.
#pragma once

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doorlink/line_device.h"

namespace vorlix::testing {

struct LineLog {
  enum class Kind { write, drain, close };
  struct Event {
    Kind kind;
    std::string bytes;  // for writes
  };
  std::vector<Event> events;
  // The carrier as the device reports it; carrier_fn wins when set.
  int carrier = 1;
  std::function<int()> carrier_fn;
  int carrier_tests = 0;
  int write_error = 0;                  // an errno every write fails with, 0 for none
  std::size_t writes_before_error = 0;  // the writes that go through before write_error
  std::size_t write_calls = 0;          // every write the device was asked for, failed ones too
  int close_result = 0;
  bool closed = false;

  // Everything written, in order.
  [[nodiscard]] std::string bytes() const;
  // Each write the device was handed, in order.
  [[nodiscard]] std::vector<std::string> writes() const;
};

class FakeLineDevice final : public doorlink::LineDevice {
 public:
  explicit FakeLineDevice(std::shared_ptr<LineLog> log) : log_(std::move(log)) {}
  int write_all(std::span<const char> bytes) override;
  int drain() override;
  int carrier() override;
  int close() override;

 private:
  std::shared_ptr<LineLog> log_;
};

}  // namespace vorlix::testing
