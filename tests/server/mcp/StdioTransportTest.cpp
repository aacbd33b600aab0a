/*
 * Runs LineReader and LineWriter over real pipes. readAll gathers what the reader reports until
 * the end of input, with a marker in place of an overlong line; the writer is checked by the bytes
 * that arrive at the other end, or by its broken state when that end is closed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "server/mcp/StdioTransport.h"

namespace velnor::mcp {
namespace stdio_transport_test {

// Feeds `input` through a pipe and collects what the reader makes of it.
std::vector<std::string> readAll(const std::string& input, std::size_t maxLine = LineReader::kDefaultMaxLine) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // Writing needs its own thread, because input larger than the pipe blocks until the reader below
  // takes some of it. Closing the write end is what lets the reader see the end.
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < input.size()) {
      ssize_t n = ::write(fds[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  LineReader reader(fds[0], maxLine);
  std::vector<std::string> out;
  std::string line;
  for (;;) {
    auto status = reader.next(line);
    if (status == LineReader::Status::end) break;
    out.push_back(status == LineReader::Status::tooLong ? "<too long>" : line);
  }
  writer.join();
  ::close(fds[0]);
  return out;
}

TEST(LineReaderTest, SplitsFramesAndStripsOneCarriageReturn) {
  EXPECT_EQ(readAll("a\nb\r\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(readAll("x\r\r\n"), (std::vector<std::string>{"x\r"}));
  EXPECT_EQ(readAll(""), (std::vector<std::string>{}));
  EXPECT_EQ(readAll("\n"), (std::vector<std::string>{""}));
}

TEST(LineReaderTest, LinesLongerThanTheBufferChunkArriveWhole) {
  const std::string big(300000, 'q');
  EXPECT_EQ(readAll(big + "\nend\n"), (std::vector<std::string>{big, "end"}));
}

TEST(LineReaderTest, OverlongLineIsSkippedAndReadingGoesOn) {
  const std::string big(200000, 'z');
  EXPECT_EQ(readAll("ok\n" + big + "\nnext\n", 1000), (std::vector<std::string>{"ok", "<too long>", "next"}));
  // An overlong line cut off by the end of input is still reported, once.
  EXPECT_EQ(readAll(big, 1000), (std::vector<std::string>{"<too long>"}));
}

TEST(LineWriterTest, AGonePeerMarksTheWriterBrokenInsteadOfKillingUs) {
  // By default SIGPIPE would end the test process at the first write. The setting holds for the
  // whole process and is not restored.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  LineWriter writer(fds[1]);
  writer.writeLine("hello");
  EXPECT_TRUE(writer.broken());
  writer.writeLine("again");  // dropped silently
  ::close(fds[1]);
}

TEST(LineWriterTest, LongAndShortLinesArriveWholeEachWithOneLineFeed) {
  // Longer than any pipe, so the writes are partial and resumed, and past
  // the size at which the writer grows the pipe.
  std::string big(3 << 20, 'w');
  // Breaks up the run of equal bytes, so that pieces out of order can show.
  for (std::size_t i = 0; i < big.size(); i += 4097) big[i] = static_cast<char>('a' + i % 26);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char chunk[1 << 15];
    for (;;) {
      const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  {
    LineWriter writer(fds[1]);
    writer.writeLine("first");
    writer.writeLine(big);
    writer.writeLine("");
    writer.writeLine("last");
    EXPECT_FALSE(writer.broken());
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  // Compared as a bool so that a failure does not print megabytes.
  EXPECT_TRUE(received == "first\n" + big + "\n\nlast\n") << "received " << received.size() << " bytes";
}

}  // namespace stdio_transport_test
}  // namespace velnor::mcp
