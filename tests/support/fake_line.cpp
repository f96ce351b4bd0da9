/*
 * The writes, drains and closes asked of the fake device land in the LineLog it shares with its
 * test, which sets the results in advance and can still read the log once the device is gone.
 */
#include "support/fake_line.h"

namespace vorlix::testing {

std::string LineLog::bytes() const {
  std::string all;
  for (const auto& e : events)
    if (e.kind == Kind::write) all += e.bytes;
  return all;
}

std::vector<std::string> LineLog::writes() const {
  std::vector<std::string> all;
  for (const auto& e : events)
    if (e.kind == Kind::write) all.push_back(e.bytes);
  return all;
}

int FakeLineDevice::write_all(std::span<const char> bytes) {
  // The count rises first: with writes_before_error at 2 and an error set, calls 1 and 2 are
  // recorded, and call 3 returns the error and leaves no event.
  if (++log_->write_calls > log_->writes_before_error && log_->write_error != 0)
    return log_->write_error;
  log_->events.push_back({LineLog::Kind::write, std::string(bytes.data(), bytes.size())});
  return 0;
}

int FakeLineDevice::drain() {
  log_->events.push_back({LineLog::Kind::drain, {}});
  return 0;
}

int FakeLineDevice::carrier() {
  ++log_->carrier_tests;
  return log_->carrier_fn ? log_->carrier_fn() : log_->carrier;
}

int FakeLineDevice::close() {
  log_->events.push_back({LineLog::Kind::close, {}});
  log_->closed = true;
  return log_->close_result;
}

}  // namespace vorlix::testing
