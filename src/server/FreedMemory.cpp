#include "server/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <utility>

namespace velnor::server {

FreedMemory::FreedMemory(std::chrono::milliseconds quiet, std::function<void()> release,
                         std::chrono::milliseconds keptQuiet)
    : quiet_(quiet), release_(std::move(release)), keptQuiet_(keptQuiet) {}

void FreedMemory::trimHeap() {
#ifdef __GLIBC__
  // The freed nodes of a document lie all over the heap; this hands back
  // every whole page among them, not only the top of the heap.
  ::malloc_trim(0);
#endif
}

FreedMemory::~FreedMemory() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void FreedMemory::documentClosed() { hold(true); }

void FreedMemory::documentRead() { hold(false); }

void FreedMemory::hold(bool untilNextCall) {
  const std::lock_guard lock(mutex_);
  closed_ = closed_ || untilNextCall;
  pending_ = true;
  deadline_ = std::chrono::steady_clock::now() + quiet_;
  if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
  changed_.notify_all();
}

void FreedMemory::callStarting(bool opensDocument) {
  const std::lock_guard lock(mutex_);
  calling_ = true;
  if (opensDocument) {
    // The new document is built in what the close left; what it does not
    // take goes back in the quiet spell after its read, as the read's own
    // buffers do, so the call after the open does not wait for it.
    closed_ = false;
    return;
  }
  if (closed_) releaseLocked();
}

void FreedMemory::callEnded() {
  const std::lock_guard lock(mutex_);
  calling_ = false;
  if (kept_.empty()) return;
  keptDeadline_ = std::chrono::steady_clock::now() + keptQuiet_;
  changed_.notify_all();
}

void FreedMemory::keepUntilQuiet(const void* owner, std::function<bool()> letGo) {
  const std::lock_guard lock(mutex_);
  kept_.insert_or_assign(owner, std::move(letGo));
  keptDeadline_ = std::chrono::steady_clock::now() + keptQuiet_;
  if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
  changed_.notify_all();
}

void FreedMemory::keptSpellEnded() {
  bool letGo = false;
  if (!calling_) {
    for (auto it = kept_.begin(); it != kept_.end();) {
      if (it->second()) {
        it = kept_.erase(it);
        letGo = true;
      } else {
        ++it;
      }
    }
    // What a write still has is tried again after another spell.
    if (!kept_.empty()) keptDeadline_ = std::chrono::steady_clock::now() + keptQuiet_;
  }
  if (letGo) {
    pending_ = true;
    releaseLocked();
  }
}

void FreedMemory::releaseLocked() {
  if (!pending_) return;
  pending_ = false;
  closed_ = false;
  release_();
}

void FreedMemory::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // What is kept waits for the call under way to end (callEnded()).
    const bool keptDue = !kept_.empty() && !calling_;
    if (!pending_ && !keptDue) {
      changed_.wait(lock);
      continue;
    }
    const auto next = pending_ && keptDue ? std::min(deadline_, keptDeadline_) : pending_ ? deadline_ : keptDeadline_;
    if (changed_.wait_until(lock, next) != std::cv_status::timeout) continue;
    const auto now = std::chrono::steady_clock::now();
    if (pending_ && now >= deadline_) releaseLocked();
    if (!kept_.empty() && !calling_ && now >= keptDeadline_) keptSpellEnded();
  }
}

}  // namespace velnor::server
