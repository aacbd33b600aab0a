#include "server/mcp/StdioTransport.h"

#include <unistd.h>

#include <cerrno>

namespace velnor::mcp {

bool LineReader::fill() {
  if (eof_) return false;
  // Drop consumed bytes before growing, so the buffer holds at most one line.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    eof_ = true;
    return false;
  }
}

LineReader::Status LineReader::next(std::string& line) {
  std::size_t scanned = start_;
  bool skipping = false;  // inside an over-long line, discarding until its end
  for (;;) {
    std::size_t nl = buffer_.find('\n', scanned);
    if (nl != std::string::npos) {
      if (skipping) {
        start_ = nl + 1;
        return Status::tooLong;
      }
      std::size_t end = nl;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      line.assign(buffer_, start_, end - start_);
      start_ = nl + 1;
      return Status::line;
    }
    if (buffer_.size() - start_ > maxLine_) {
      skipping = true;
      buffer_.clear();
      start_ = 0;
    }
    scanned = buffer_.size();
    std::size_t before = start_;
    if (!fill()) {
      if (skipping) {
        buffer_.clear();
        start_ = 0;
        return Status::tooLong;
      }
      if (buffer_.size() > start_) {
        std::size_t end = buffer_.size();
        if (buffer_[end - 1] == '\r') --end;
        line.assign(buffer_, start_, end - start_);
        start_ = buffer_.size();
        return Status::line;
      }
      return Status::end;
    }
    // fill() moved the unread bytes to the front of the buffer.
    scanned -= before;
  }
}

void LineWriter::writeLine(std::string_view line) {
  if (broken_) return;
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out.push_back('\n');
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      broken_ = true;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace velnor::mcp
