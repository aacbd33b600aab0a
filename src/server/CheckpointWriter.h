#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace velnor::server {

// Writes autosave checkpoints on one background thread, so that an edit does
// not wait for a whole package to be written. Each checkpoint is written from
// a snapshot: a copy of the document, which shares its unchanged nodes with
// the session; nodes are immutable while shared, so the request thread may go
// on editing its own copy meanwhile.
//
// Everything but the write itself stays on the calling thread: snapshots are
// destroyed there (so the last holder of a node is never the worker while the
// session edits it), and finished writes are handed back there to be reported.
// A newer checkpoint of a path replaces one still waiting for that path: the
// file ends with the latest state either way.
class CheckpointWriter {
 public:
  using Write = std::function<void(const tessaro::WordDocument& document, const std::string& path)>;

  struct Job {
    std::string docId;
    std::string path;
    // The file whose permission bits the checkpoint takes once written.
    std::string modeFrom;
    std::int64_t counter = 0;
    tessaro::WordDocument snapshot;
    std::chrono::steady_clock::time_point queued{};
  };

  struct Finished {
    std::unique_ptr<Job> job;
    std::optional<std::string> error;  // the write's failure, when it failed
    std::chrono::milliseconds elapsed{};
  };

  explicit CheckpointWriter(Write write);
  // Finishes every write still waiting, then stops the worker.
  ~CheckpointWriter();
  CheckpointWriter(const CheckpointWriter&) = delete;
  CheckpointWriter& operator=(const CheckpointWriter&) = delete;

  void enqueue(Job job);

  // Wait until no write of the document (or of any, for waitAll) is waiting
  // or running; all writes finished so far are handed back, oldest first.
  std::vector<Finished> waitFor(const std::string& docId);
  std::vector<Finished> waitAll();
  // The writes finished so far, without waiting.
  std::vector<Finished> collect();

 private:
  void run();
  bool busyWith(const std::string* docId) const;  // lock held
  std::vector<Finished> takeFinished();            // lock held

  Write write_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;   // the worker: a job or the stop
  std::condition_variable idle_;   // waiters: a job is done
  // Jobs move by pointer, so the worker never keeps a copy of a snapshot.
  std::deque<std::unique_ptr<Job>> queue_;
  std::optional<std::string> running_;  // the doc_id being written
  std::vector<Finished> finished_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velnor::server
