#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct iovec;

namespace velnor::mcp {

// Reads newline-delimited messages from a file descriptor.
class LineReader {
 public:
  // Lines longer than this are skipped whole and reported as tooLong, so one
  // runaway message cannot exhaust memory.
  static constexpr std::size_t kDefaultMaxLine = std::size_t{256} << 20;

  explicit LineReader(int fd, std::size_t maxLine = kDefaultMaxLine) : fd_(fd), maxLine_(maxLine) {}

  enum class Status { line, tooLong, end };

  // Next line without its line feed and without one trailing carriage return.
  // A last line without a line feed still counts.
  Status next(std::string& line);

 private:
  bool fill();  // false at end of input or on a read error

  int fd_;
  std::size_t maxLine_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
};

// Writes whole lines to a file descriptor. After the peer has gone (EPIPE or
// any other write failure) further lines are dropped silently, so shutdown
// work still runs.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  void writeLine(std::string_view line);
  // Writes one line given in pieces, in one call.
  void writeLine(const std::vector<std::string_view>& pieces);
  bool broken() const noexcept { return broken_; }

 private:
  // Lines up to this size fit the default pipe; the pipe is grown to
  // kLargePipe before the first longer one.
  static constexpr std::size_t kSmallLine = std::size_t{64} << 10;
  static constexpr std::size_t kLargePipe = std::size_t{1} << 20;
  void growPipeFor(std::size_t bytes);
  void writeAll(iovec* parts, int count);

  int fd_;
  bool broken_ = false;
  bool pipeTried_ = false;
};

}  // namespace velnor::mcp
