#include "server/mcp/StdioTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

void LineWriter::growPipeFor(std::size_t bytes) {
#ifdef F_SETPIPE_SZ
  // A long reply through a 64 KiB pipe costs a wake-up of each side per
  // 64 KiB; a larger pipe (up to what an unprivileged process may ask)
  // takes it in a few. Not a pipe, or refused: the writes just stay smaller.
  if (pipeTried_ || bytes <= kSmallLine) return;
  pipeTried_ = true;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int now = ::fcntl(fd_, F_GETPIPE_SZ);
  if (now < 0 || static_cast<std::size_t>(now) >= kLargePipe) return;
  if (::fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(kLargePipe)) < 0) {
    ::fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(kLargePipe / 4));
  }
#else
  (void)bytes;
#endif
}

void LineWriter::writeLine(std::string_view line) {
  if (broken_) return;
  growPipeFor(line.size());
  // The line and its line feed go in one call, without copying the line.
  static const char kLineFeed = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()},
                    {const_cast<char*>(&kLineFeed), 1}};
  writeAll(parts, 2);
}

void LineWriter::writeLine(const std::vector<std::string_view>& pieces) {
  if (broken_) return;
  static const char kLineFeed = '\n';
  std::vector<iovec> parts;
  parts.reserve(pieces.size() + 1);
  std::size_t bytes = 0;
  for (const std::string_view piece : pieces) {
    parts.push_back({const_cast<char*>(piece.data()), piece.size()});
    bytes += piece.size();
  }
  parts.push_back({const_cast<char*>(&kLineFeed), 1});
  growPipeFor(bytes);
  writeAll(parts.data(), static_cast<int>(parts.size()));
}

void LineWriter::writeAll(iovec* part, int count) {
  while (count > 0) {
    const ssize_t n = ::writev(fd_, part, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      broken_ = true;
      return;
    }
    auto written = static_cast<std::size_t>(n);
    while (count > 0 && written >= part->iov_len) {
      written -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + written;
      part->iov_len -= written;
    }
  }
}

}  // namespace velnor::mcp
