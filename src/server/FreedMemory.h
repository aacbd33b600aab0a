#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velnor::server {

// Gives the memory of closed documents back to the system, but not before
// the next call: when that call opens a document, the new one is built in
// the pages the old one left (fresh pages cost a fault each, which on some
// machines is most of what reading a large document costs). Any other call,
// or a quiet spell after the close, gives them back; after an open, only the
// quiet spell does.
class FreedMemory {
 public:
  // `release` gives the memory back (by default glibc's malloc_trim).
  explicit FreedMemory(std::chrono::milliseconds quiet = std::chrono::seconds(1),
                       std::function<void()> release = trimHeap);
  ~FreedMemory();
  FreedMemory(const FreedMemory&) = delete;
  FreedMemory& operator=(const FreedMemory&) = delete;

  // A document was dropped: its memory is free but still held.
  void documentClosed();
  // A document was read: the parse's own buffers, freed on the threads
  // that read it, leave whole pages free in their heaps. They go back after
  // a quiet spell only: handing them back takes milliseconds, which the
  // call after an open should not wait for.
  void documentRead();
  // A tool call starts: unless it opens a document, what a close left goes
  // back; an open takes it over, and what it leaves waits for quiet.
  void callStarting(bool opensDocument);

 private:
  void hold(bool untilNextCall);
  void releaseLocked();
  void watch();

  static void trimHeap();

  const std::chrono::milliseconds quiet_;
  const std::function<void()> release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool closed_ = false;  // a close is among what is held: the next call gives it back
  bool stopping_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::thread watcher_;  // started at the first close
};

}  // namespace velnor::server
