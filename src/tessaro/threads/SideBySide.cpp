#include "tessaro/threads/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

thread_local std::size_t stretchLimit = kMaxStretches;

// Asked once: the library reads it from the system's files at every call,
// and a request cutting its work into stretches asks dozens of times.
std::size_t processors() {
  static const std::size_t count = std::max(1U, std::thread::hardware_concurrency());
  return count;
}

// One call's stretches: the first is the caller's, the others are claimed
// one at a time in order by the caller and by kept threads, each once.
class Batch {
 public:
  // The batch whose stretch this thread runs, if any.
  static thread_local const Batch* running;

  Batch(std::size_t count, const std::function<void(std::size_t)>& work) : count_(count), work_(work), errors_(count) {}

  void runFirst() { run(0); }

  // Runs the next unclaimed stretch; false when none was left.
  bool runNext() {
    const std::size_t k = next_.fetch_add(1);
    if (k >= count_) return false;
    run(k);
    return true;
  }

  // Once every stretch is claimed: waits for those running elsewhere, then
  // throws the first failure in stretch order.
  void finish() {
    for (std::size_t done = done_.load(); done < count_; done = done_.load()) done_.wait(done);
    for (const auto& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  const std::size_t count_;
  void run(std::size_t k) {
    const Batch* const outer = std::exchange(running, this);
    try {
      work_(k);
    } catch (...) {
      errors_[k] = std::current_exception();
    }
    running = outer;
    if (done_.fetch_add(1) + 1 == count_) done_.notify_all();
  }

  const std::function<void(std::size_t)>& work_;  // the caller's, alive until finish() returns
  std::vector<std::exception_ptr> errors_;
  std::atomic<std::size_t> next_{1};
  std::atomic<std::size_t> done_{0};
};

thread_local const Batch* Batch::running = nullptr;

// Threads kept for stretches, started as needed up to one fewer than the
// processors (the caller is the last). A thread started afresh for each
// stretch costs more than many a stretch: on some machines a millisecond
// for eight, its stack mapped, faulted in and unmapped every time.
class KeptThreads {
 public:
  static KeptThreads& shared() {
    static KeptThreads threads;
    return threads;
  }

  ~KeptThreads() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  // Takes one claim on a batch other than the one this thread runs a
  // stretch of, and runs it here.
  bool runOneWaiting() {
    std::shared_ptr<Batch> batch;
    {
      const std::lock_guard lock(mutex_);
      const auto other = std::find_if(waiting_.begin(), waiting_.end(),
                                      [](const std::shared_ptr<Batch>& b) { return b.get() != Batch::running; });
      if (other == waiting_.end()) return false;
      batch = std::move(*other);
      waiting_.erase(other);
    }
    return batch->runNext();
  }

  // Offers `helpers` claims on the batch to the kept threads. Claims no
  // thread takes in time are left to the caller.
  void offer(const std::shared_ptr<Batch>& batch, std::size_t helpers) {
    {
      const std::lock_guard lock(mutex_);
      for (std::size_t k = 0; k < helpers; ++k) waiting_.push_back(batch);
      const std::size_t most = processors() - 1;
      while (idle_ < waiting_.size() && threads_.size() < most) {
        try {
          threads_.emplace_back([this] { serve(); });
          ++idle_;
        } catch (const std::system_error&) {
          break;  // no more threads: those there are, and the caller, share the work
        }
      }
    }
    if (helpers == 1) {
      wake_.notify_one();
    } else {
      wake_.notify_all();
    }
  }

 private:
  KeptThreads() = default;

  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      const std::shared_ptr<Batch> batch = std::move(waiting_.front());
      waiting_.pop_front();
      --idle_;
      lock.unlock();
      batch->runNext();  // nothing when the caller took the stretch first
      lock.lock();
      ++idle_;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> waiting_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

StretchLimit::StretchLimit(std::size_t stretches) : previous_(stretchLimit) {
  stretchLimit = std::max<std::size_t>(1, stretches);
}

StretchLimit::~StretchLimit() { stretchLimit = previous_; }

std::size_t stretchCount(std::size_t units, std::size_t unitsPerStretch) {
  const std::size_t wanted = units / std::max<std::size_t>(unitsPerStretch, 1);
  return std::max<std::size_t>(1, std::min({wanted, processors(), kMaxStretches, stretchLimit}));
}

bool lendAHand() { return KeptThreads::shared().runOneWaiting(); }

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  const auto batch = std::make_shared<Batch>(count, work);
  if (count > 1) KeptThreads::shared().offer(batch, count - 1);
  // The first stretch runs here, under this thread's limit. The caller never
  // waits for a stretch no thread has started: it runs those itself, so
  // stretches that run stretches of their own cannot wait on each other in a
  // circle.
  batch->runFirst();
  while (batch->runNext()) {
  }
  batch->finish();
}

}  // namespace tessaro
