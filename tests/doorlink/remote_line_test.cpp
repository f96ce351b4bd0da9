// The remote line's stream: when bytes are handed to the device, flushes,
// the close, and what a failing device does.

#include "doorlink/remote_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fake_line.h"

namespace vorlix::doorlink {
namespace {

using testing::FakeLineDevice;
using testing::LineLog;

// The line owns its device through a unique_ptr, so a test can reach the device only through the
// shared log, both to read what arrived and to set the errors and results it gives back. The log
// must be declared before the line, whose initializer passes it to the device.
class RemoteLineTest : public ::testing::Test {
 protected:
  std::shared_ptr<LineLog> log = std::make_shared<LineLog>();
  RemoteLine line{std::make_unique<FakeLineDevice>(log)};

  std::vector<std::string> writes() const { return log->writes(); }
};

TEST_F(RemoteLineTest, BytesWaitForAFlushUnlessALineEnds) {
  line.write("\x1b[0;31m");
  EXPECT_TRUE(log->events.empty());
  EXPECT_EQ(line.flush(), 0);
  // Two events for one flush: the pending bytes go first, then the drain.
  ASSERT_EQ(log->events.size(), 2U);
  EXPECT_EQ(log->events[0].bytes, "\x1b[0;31m");
  EXPECT_EQ(log->events[1].kind, LineLog::Kind::drain);
}

TEST_F(RemoteLineTest, LineFeedAndCarriageReturnHandOverAtOnce) {
  // Each line end closes a write and stays in it, so this one call makes two writes, while "ef"
  // has no line end and waits for the flush.
  line.write("ab\ncd\ref");
  EXPECT_EQ(writes(), (std::vector<std::string>{"ab\n", "cd\r"}));
  line.flush();
  EXPECT_EQ(writes(), (std::vector<std::string>{"ab\n", "cd\r", "ef"}));
}

TEST_F(RemoteLineTest, AUtf8CallerGetsEveryHighByteAsItsCharacterAndTheRestAsItIs) {
  struct Case {
    const char* what;
    std::string cp437;
    std::string sent;
  };
  const Case cases[] = {
      {"blocks", "\xdb\xdb\xb2\xb1\xb0", "\u2588\u2588\u2593\u2592\u2591"},
      {"the first and the last", "\x80\xff", "\u00c7\u00a0"},
      {"two-byte forms", "\x81\xe1\xf8", "\u00fc\u00df\u00b0"},
      {"display codes and controls", "\x1b[0;31m\x07\x01\x7f", "\x1b[0;31m\x07\x01\x7f"},
  };
  line.set_charset(Charset::utf8);
  for (const Case& c : cases) {
    log->events.clear();
    line.write(c.cp437);
    line.flush();
    EXPECT_EQ(log->bytes(), c.sent) << c.what;
  }

  // A full buffer of the widest characters goes out whole, line ends still
  // handing over at once.
  log->events.clear();
  // The buffer limit counts CP437 bytes, not the UTF-8 sent: the first 512 shades leave as one
  // write of 1536 bytes, three for each, and the line feed then hands over the other 88 with
  // itself.
  line.write(std::string(600, '\xb0') + "\n");
  line.flush();
  const auto light_shades = [](int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += "\u2591";
    return all;
  };
  EXPECT_EQ(writes(), (std::vector<std::string>{light_shades(512), light_shades(88) + "\n"}));

  // Back to CP437: the bytes as they stand.
  log->events.clear();
  line.set_charset(Charset::cp437);
  line.write("\xdb\xff");
  line.flush();
  EXPECT_EQ(log->bytes(), "\xdb\xff");
}

TEST_F(RemoteLineTest, AFullBufferHandsOver512Bytes) {
  // 512 of the 600 bytes leave without a flush; the last 88 stay pending until one comes.
  line.write(std::string(600, 'x'));
  ASSERT_EQ(writes().size(), 1U);
  EXPECT_EQ(writes()[0].size(), RemoteLine::kBufferSize);
  line.flush();
  ASSERT_EQ(writes().size(), 2U);
  EXPECT_EQ(writes()[1].size(), 600 - RemoteLine::kBufferSize);
}

TEST_F(RemoteLineTest, ALongConfiguredStringGoesOutInOneWrite) {
  const std::string text(79, 'G');
  line.write(text);
  line.flush();
  EXPECT_EQ(writes(), std::vector<std::string>{text});
}

// The line gone for good is recorded with its error; from then on nothing
// more reaches the device (no write, no drain), the carrier reads as lost,
// and the close puts the device back all the same.
TEST_F(RemoteLineTest, ALineThatIsGoneTakesNothingMore) {
  for (const int error : {EIO, ENXIO, EPIPE, ECONNRESET, ENODEV}) {
    SCOPED_TRACE(error);
    // A line that is gone stays gone, so each error needs a new line and log; the fixture's own
    // line keeps the old log.
    log = std::make_shared<LineLog>();
    RemoteLine gone(std::make_unique<FakeLineDevice>(log));
    log->write_error = error;
    // This only fills the buffer: the device is not called yet, so the error first shows in the
    // flush.
    gone.write("x");
    EXPECT_FALSE(gone.gone());
    EXPECT_EQ(gone.flush(), -1);
    EXPECT_TRUE(gone.gone());
    EXPECT_EQ(gone.error(), error);
    // With the device working again, the refusals below can come only from what the line
    // remembers.
    log->write_error = 0;
    gone.write("more");
    EXPECT_EQ(gone.flush(), -1);
    // The one call counted is the failed write of "x"; "more" never reached the device.
    EXPECT_EQ(log->write_calls, 1U);
    EXPECT_TRUE(log->events.empty()) << "no drain either";
    EXPECT_EQ(gone.carrier_detected('1'), 0);
    EXPECT_EQ(gone.close(), 0);
    EXPECT_TRUE(log->closed);
  }
}

TEST_F(RemoteLineTest, OtherWriteFailuresDropTheBytesAndShowInTheFlush) {
  // ENOSPC does not mark the line as gone: "lost" is not kept for another try, and the next flush
  // succeeds with "next" alone.
  log->write_error = ENOSPC;
  line.write("lost");
  EXPECT_EQ(line.flush(), -1);
  log->write_error = 0;
  line.write("next");
  EXPECT_EQ(line.flush(), 0);
  EXPECT_EQ(log->bytes(), "next");
}

TEST_F(RemoteLineTest, CloseHandsOverWhatIsPendingThenClosesOnce) {
  line.write("bye");
  EXPECT_EQ(line.close(), 0);
  // A write and the close, with no drain between them.
  ASSERT_EQ(log->events.size(), 2U);
  EXPECT_EQ(log->events[0].bytes, "bye");
  EXPECT_EQ(log->events[1].kind, LineLog::Kind::close);
  EXPECT_EQ(line.close(), -1);
  EXPECT_EQ(line.carrier_detected('1'), 0);
}

TEST_F(RemoteLineTest, CloseGivesTheDevicesResult) {
  log->close_result = -1;
  EXPECT_EQ(line.close(), -1);
}

TEST_F(RemoteLineTest, CarrierComesFromTheDeviceWhateverTheDigit) {
  EXPECT_EQ(line.carrier_detected('1'), 1);
  // The fake's carrier is changed on a line already in use, so the next call has to ask the device
  // again.
  log->carrier = 0;
  EXPECT_EQ(line.carrier_detected('0'), 0);
  EXPECT_EQ(line.carrier_detected('9'), 0);
}

}  // namespace
}  // namespace vorlix::doorlink
