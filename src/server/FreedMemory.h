#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace velnor::server {

// Gives the memory of closed documents back to the system, but not before
// the next call: when that call opens a document, the new one is built in
// the pages the old one left (fresh pages cost a fault each, which on some
// machines is most of what reading a large document costs). Any other call,
// or a quiet spell after the close, gives them back; after an open, only the
// quiet spell does.
//
// What the sessions' writes keep between them for the next write (the main
// part's text) is let go of too, once no call has been under way for a
// longer spell (a client's run of calls keeps it: the next write would
// compose it again), and handed back with the rest.
class FreedMemory {
 public:
  // `release` gives the memory back (by default glibc's malloc_trim).
  // `keptQuiet` is the spell after which what the writes keep goes.
  explicit FreedMemory(std::chrono::milliseconds quiet = std::chrono::seconds(1),
                       std::function<void()> release = trimHeap,
                       std::chrono::milliseconds keptQuiet = std::chrono::seconds(5));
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
  // A tool call ended, answered or failed: a quiet spell may start.
  void callEnded();
  // `letGo` lets go of what `owner` keeps for its next write, once the
  // server has been quiet for the kept spell; it returns false when it cannot yet
  // (a write has it), and is then called again after the next spell. One
  // for each owner: a later one replaces it.
  void keepUntilQuiet(const void* owner, std::function<bool()> letGo);

 private:
  void hold(bool untilNextCall);
  void releaseLocked();
  // Lock held, the kept spell over: lets go of what is kept, then hands
  // the memory back.
  void keptSpellEnded();
  void watch();

  static void trimHeap();

  const std::chrono::milliseconds quiet_;
  const std::function<void()> release_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool closed_ = false;  // a close is among what is held: the next call gives it back
  bool stopping_ = false;
  bool calling_ = false;  // a call is under way: nothing kept is let go of
  std::map<const void*, std::function<bool()>> kept_;
  std::chrono::steady_clock::time_point deadline_{};
  std::chrono::milliseconds keptQuiet_;
  std::chrono::steady_clock::time_point keptDeadline_{};
  std::thread watcher_;  // started at the first close
};

}  // namespace velnor::server
