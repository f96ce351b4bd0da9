// common/system_io.h on pipes: a call that a signal interrupts is made
// again, a short count is carried on to the last byte, and write_now never
// waits for a handle that has no room.

#include "common/system_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "common/unique_fd.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;

// SIGUSR1 caught, without SA_RESTART, while the object lives: a blocked
// read or write that it interrupts fails with EINTR unless it is made again.
class CaughtSignal {
 public:
  CaughtSignal() {
    struct sigaction sa {};
    sa.sa_handler = &count;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  CaughtSignal(const CaughtSignal&) = delete;
  CaughtSignal& operator=(const CaughtSignal&) = delete;
  ~CaughtSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

  [[nodiscard]] static int caught() { return caught_.load(); }

 private:
  static void count(int /*signal*/) { caught_.fetch_add(1); }
  static inline std::atomic<int> caught_{0};
  struct sigaction old_ {};
};

// Whether the thread whose kernel id is tid sleeps in a system call now
// (state S in /proc): the threads watched here sleep only in the call
// under test.
bool sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto end = text.rfind(") ");
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Sends SIGUSR1 to thread, times times, each time once it sleeps and then
// waiting for the handler to have run. False when the thread stops
// sleeping for good (its call returned) or a limit passes.
bool interrupt_while_blocked(pthread_t thread, pid_t tid, int times) {
  for (int i = 0; i < times; ++i) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!sleeping(tid)) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
    const int before = CaughtSignal::caught();
    if (::pthread_kill(thread, SIGUSR1) != 0) return false;
    while (CaughtSignal::caught() == before) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  return true;
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = UniqueFd(fds[0]);
      write = UniqueFd(fds[1]);
    }
  }
};

void set_nonblocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Fills the pipe until it takes no more, in whole pages; the count.
std::size_t fill(const Pipe& p) {
  set_nonblocking(p.write.get(), true);
  const std::string page(4096, 'f');
  std::size_t filled = 0;
  for (std::ptrdiff_t n = 0; (n = write_once(p.write.get(), page)) > 0;)
    filled += static_cast<std::size_t>(n);
  set_nonblocking(p.write.get(), false);
  return filled;
}

// Everything the pipe holds now.
std::string drain(const Pipe& p) {
  set_nonblocking(p.read.get(), true);
  std::string all;
  char buffer[4096];
  for (std::ptrdiff_t n = 0; (n = read_some(p.read.get(), buffer)) > 0;)
    all.append(buffer, static_cast<std::size_t>(n));
  set_nonblocking(p.read.get(), false);
  return all;
}

// A read that waits on an empty pipe, and a write that waits on a full
// one, each interrupted three times, still give their bytes.
TEST(SystemIo, ReadAndWriteAreMadeAgainAfterASignal) {
  const CaughtSignal signal;
  const pthread_t self = ::pthread_self();
  const pid_t tid = ::gettid();
  {
    const Pipe p;
    ASSERT_TRUE(p.read && p.write);
    const int before = CaughtSignal::caught();
    std::thread other([&] {
      EXPECT_TRUE(interrupt_while_blocked(self, tid, 3));
      EXPECT_EQ(write_some(p.write.get(), "payload"), 7);
    });
    char buffer[16];
    const std::ptrdiff_t n = read_some(p.read.get(), buffer);
    other.join();
    EXPECT_EQ(CaughtSignal::caught() - before, 3);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::string(buffer, 7), "payload");
  }
  {
    const Pipe p;
    ASSERT_TRUE(p.read && p.write);
    const std::size_t filled = fill(p);
    const int before = CaughtSignal::caught();
    std::thread other([&] {
      EXPECT_TRUE(interrupt_while_blocked(self, tid, 3));
      char page[4096];
      EXPECT_EQ(read_some(p.read.get(), page), 4096);
    });
    const std::ptrdiff_t n = write_some(p.write.get(), "payload");
    other.join();
    EXPECT_EQ(CaughtSignal::caught() - before, 3);
    EXPECT_EQ(n, 7);
    const std::string rest = drain(p);
    EXPECT_EQ(rest.size(), filled - 4096 + 7);
    EXPECT_TRUE(rest.ends_with("payload"));
  }
}

// write_all hands over a megabyte through a pipe of 64 KiB: the write
// that a signal cuts short after part of it, the EINTR of one that took
// nothing, and (non-blocking) the short count and the EAGAIN of a full pipe
// are all carried on from where they stopped.
TEST(SystemIo, WriteAllCarriesOnToTheLastByte) {
  const CaughtSignal signal;
  std::string payload(1 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "non-blocking" : "blocking");
    Pipe p;
    ASSERT_TRUE(p.read && p.write);
    set_nonblocking(p.write.get(), nonblocking);
    std::atomic<pid_t> tid{0};
    bool written = false;
    std::thread writer([&] {
      tid = ::gettid();
      written = write_all(p.write.get(), payload);
      (void)p.write.close();  // the reader sees the end, however far it got
    });
    while (tid == 0) std::this_thread::sleep_for(1ms);
    const int before = CaughtSignal::caught();
    EXPECT_TRUE(interrupt_while_blocked(writer.native_handle(), tid, 3));
    // Drained in small pieces, so that the writer is cut short again and
    // again.
    std::string received;
    char piece[1000];
    while (received.size() < payload.size()) {
      const std::ptrdiff_t n = read_some(p.read.get(), piece);
      if (n <= 0) break;
      received.append(piece, static_cast<std::size_t>(n));
    }
    writer.join();
    EXPECT_EQ(CaughtSignal::caught() - before, 3);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload);
  }
}

// write_now takes what the handle takes at once: nothing from a full pipe,
// blocking or not, without waiting; from a pipe with a page of room, that
// page's worth of the start. errno is kept either way.
TEST(SystemIo, WriteNowTakesWhatFitsAndNeverWaits) {
  struct Case {
    const char* name;
    bool nonblocking;
    std::size_t room;  // bytes read from the full pipe before the call
  };
  const Case cases[] = {
      {"a full non-blocking pipe", true, 0},
      {"a full blocking pipe", false, 0},
      {"a non-blocking pipe with a page of room", true, 4096},
  };
  const std::string message(3 * 4096, 'm');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pipe p;
    ASSERT_TRUE(p.read && p.write);
    const std::size_t filled = fill(p);
    std::string room(c.room, '\0');
    if (c.room > 0) {
      ASSERT_EQ(read_some(p.read.get(), room), static_cast<std::ptrdiff_t>(c.room));
    }
    set_nonblocking(p.write.get(), c.nonblocking);
    // In a thread of its own, so that a call that waits fails the case
    // instead of hanging it: the pipe is then drained to let it go.
    std::atomic<bool> done{false};
    int error = 0;
    std::thread call([&] {
      errno = EDOM;
      write_now(p.write.get(), message);
      error = errno;
      done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(done) << "write_now waited for room";
    if (!done) {
      while (!done) (void)drain(p);
      call.join();
      continue;
    }
    call.join();
    EXPECT_EQ(error, EDOM);
    const std::string rest = drain(p);
    const std::size_t taken = rest.size() - (filled - c.room);
    ASSERT_GE(rest.size(), filled - c.room);
    EXPECT_EQ(rest.substr(0, filled - c.room), std::string(filled - c.room, 'f'));
    if (c.room == 0) {
      EXPECT_EQ(taken, 0U);
    } else {
      EXPECT_GT(taken, 0U);
      EXPECT_LE(taken, c.room);
      EXPECT_EQ(rest.substr(filled - c.room), std::string(taken, 'm'));
    }
  }
}

}  // namespace
}  // namespace vorlix
