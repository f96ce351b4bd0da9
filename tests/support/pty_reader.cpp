/*
 * One thread waits in epoll on all the masters and a wake descriptor, and stamps each read as it
 * returns. Masters are added first, then start() runs the thread, and stop() joins it and takes
 * what is left. No lock guards the Received records, so their contents are to be read after
 * stop().
 */
#include "support/pty_reader.h"

#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace vorlix::testing {

namespace {

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

std::int64_t Received::arrival_of(std::size_t offset) const {
  // Finds the first read that ends past offset. With reads ending at 10 and 25, offset 9 belongs
  // to the first, 10 to the second, and 25 has not arrived.
  const auto it = std::upper_bound(chunks.begin(), chunks.end(), offset,
                                   [](std::size_t o, const Chunk& c) { return o < c.end; });
  return it == chunks.end() ? 0 : it->at_ns;
}

std::vector<std::size_t> Received::ends_of(std::string_view marker) const {
  std::vector<std::size_t> ends;
  // The search resumes behind each match, so matches do not overlap: "aa" in "aaaa" gives 2 and 4.
  for (std::size_t at = bytes.find(marker); at != std::string::npos;
       at = bytes.find(marker, at + marker.size())) {
    ends.push_back(at + marker.size());
  }
  return ends;
}

std::vector<std::int64_t> Received::arrivals_of(std::string_view marker) const {
  std::vector<std::int64_t> times;
  for (const std::size_t end : ends_of(marker)) times.push_back(arrival_of(end - 1));
  return times;
}

PtyReader::PtyReader()
    : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!epoll_ || !wake_) throw std::runtime_error("epoll");
  epoll_event ev{};
  ev.events = EPOLLIN;
  // Marks the wake descriptor; masters carry their index instead.
  ev.data.u64 = UINT64_MAX;
  if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &ev) != 0)
    throw std::runtime_error("epoll_ctl");
}

PtyReader::~PtyReader() {
  stop();
}

Received& PtyReader::add(int master_fd, bool keep) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  // Taken before the push, so it is the index this master gets in both fds_ and received_.
  ev.data.u64 = fds_.size();
  if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, master_fd, &ev) != 0)
    throw std::runtime_error("epoll_ctl");
  fds_.push_back(master_fd);
  received_.push_back(std::make_unique<Received>());
  received_.back()->keep = keep;
  return *received_.back();
}

void PtyReader::start(bool prompt) {
  thread_ = std::thread([this] { loop(); });
  if (prompt) {
    sched_param param{};
    param.sched_priority = 1;
    (void)pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param);
  }
}

void PtyReader::stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  (void)!::write(wake_.get(), &one, sizeof one);
  thread_.join();
  // The thread has ended, so draining here does not race with it. The masters must still be open.
  for (std::size_t i = 0; i < fds_.size(); ++i) drain(i);
}

void PtyReader::drain(std::size_t index) {
  Received& r = *received_[index];
  std::array<char, 16 * 1024> buf{};
  // Reads until nothing is pending, which needs a non-blocking master: on a blocking one the last
  // read would wait and hold up all the others.
  for (;;) {
    const ssize_t n = ::read(fds_[index], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more for now
    // Taken after the read returns, so all the bytes of one read share a time.
    const std::int64_t t = monotonic_ns();
    if (r.first_ns == 0) r.first_ns = t;
    r.total += static_cast<std::size_t>(n);
    if (r.keep) {
      r.bytes.append(buf.data(), static_cast<std::size_t>(n));
      r.chunks.push_back({t, r.bytes.size()});
    }
  }
}

void PtyReader::loop() {
  std::array<epoll_event, 64> events{};
  for (;;) {
    const int n = epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      // Leaves at once, even with masters behind it in the batch; stop() drains those after the
      // join.
      if (events[static_cast<std::size_t>(i)].data.u64 == UINT64_MAX) return;
      drain(static_cast<std::size_t>(events[static_cast<std::size_t>(i)].data.u64));
    }
  }
}

}  // namespace vorlix::testing
