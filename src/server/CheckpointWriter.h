#pragma once

#include <atomic>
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
#include "tessaro/zip/DeflatePieces.h"

namespace velnor::server {

// Writes autosave checkpoints on one background thread, so that an edit does
// not wait for a whole package to be written. Each checkpoint is written from
// a snapshot: a copy of the document, which shares its unchanged nodes with
// the session; nodes are immutable while shared, so the request thread may go
// on editing its own copy meanwhile.
//
// Everything but the write itself stays on the calling thread, but for
// freeing a snapshot once written: the worker does that after handing the
// write back (a holder's count is atomic, and a holder that finds itself
// alone takes the others' reads as done before it changes the node), and
// finished writes are handed back to the calling thread to be reported. A
// snapshot replaced unwritten is freed there too, unless it holds much the
// newer one does not (then the worker frees it); one given up goes there.
// A newer checkpoint of a path replaces one still waiting for that path: the
// file ends with the latest state either way.
//
// The same thread also prepares a session's first write (its main part
// deflated in pieces, from the open on), so that a checkpoint after it
// re-deflates only what changed. A preparation writes nothing: waiting for
// a document's checkpoints does not wait for it, and it is given up when
// the document closes.
class CheckpointWriter {
 public:
  using Write = std::function<void(const tessaro::WordDocument& document, const std::string& path,
                                   tessaro::IncrementalDeflate* mainPartDeflate)>;
  using Prepare =
      std::function<void(const tessaro::WordDocument& document, tessaro::IncrementalDeflate& mainPartDeflate,
                         const std::atomic<bool>& stop, const tessaro::WordDocument* piecesFrom)>;

  struct Job {
    std::string docId;
    std::string path;  // empty for a preparation
    // The file whose permission bits the checkpoint takes once written.
    std::string modeFrom;
    std::int64_t counter = 0;
    tessaro::WordDocument snapshot;
    // The session's, kept across its writes (a preparation fills it).
    std::shared_ptr<tessaro::IncrementalDeflate> mainPartDeflate;
    bool preparation = false;
    std::chrono::steady_clock::time_point queued{};
    // For a preparation: the document an earlier one made the pieces from.
    std::optional<tessaro::WordDocument> piecesFrom{};
  };

  struct Finished {
    std::unique_ptr<Job> job;
    std::optional<std::string> error;  // the write's failure, when it failed
    std::chrono::milliseconds elapsed{};
  };

  // Without `prepare`, preparations are dropped.
  explicit CheckpointWriter(Write write, Prepare prepare = {});
  // Finishes every write still waiting (preparations are given up), then
  // stops the worker.
  ~CheckpointWriter();
  CheckpointWriter(const CheckpointWriter&) = delete;
  CheckpointWriter& operator=(const CheckpointWriter&) = delete;

  void enqueue(Job job);
  // Frees `document` on the worker, after any write under way: for a state
  // that alone holds much (a body as it stood before every change in it was
  // settled), which would cost the request thread milliseconds.
  void release(tessaro::WordDocument document);

  // Wait until no write of the document (or of any, for waitAll) is waiting
  // or running; all writes finished so far are handed back, oldest first.
  // A preparation is not waited for, but by waitAll.
  std::vector<Finished> waitFor(const std::string& docId);
  std::vector<Finished> waitAll();
  // The writes finished so far, without waiting.
  std::vector<Finished> collect();
  // Gives up the document's preparation (waiting, or stopped where it is
  // when running) and waits until nothing of the document is left running.
  std::vector<Finished> forget(const std::string& docId);
  // Makes the document's preparation on the calling thread when it is still
  // waiting, or waits for it when it is running: for a write about to be
  // made, which needs what it makes. A preparation that fails is dropped.
  void finishPreparation(const std::string& docId);

 private:
  void run();
  // Lock held. Preparations count only when `preparations`.
  bool busyWith(const std::string* docId, bool preparations = false) const;
  std::vector<Finished> takeFinished();            // lock held
  // Lock held (let go of while freeing): frees the snapshots handed over.
  void releaseHandedOver(std::unique_lock<std::mutex>& lock);

  Write write_;
  Prepare prepare_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;   // the worker: a job or the stop
  std::condition_variable idle_;   // waiters: a job is done
  // Jobs move by pointer, so a snapshot is never copied on the way.
  std::deque<std::unique_ptr<Job>> queue_;
  std::optional<std::string> running_;  // the doc_id being written
  bool runningPreparation_ = false;
  std::atomic<bool> stopPreparation_{false};  // for the one running
  std::vector<Finished> finished_;
  // Documents handed over for the worker to free.
  std::vector<tessaro::WordDocument> releasing_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace velnor::server
