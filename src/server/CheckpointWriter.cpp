#include "server/CheckpointWriter.h"

#include <algorithm>
#include <exception>
#include <new>

#include "server/SessionStore.h"

namespace velnor::server {

CheckpointWriter::CheckpointWriter(Write write, Prepare prepare)
    : write_(std::move(write)), prepare_(std::move(prepare)), worker_([this] { run(); }) {}

CheckpointWriter::~CheckpointWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stopPreparation_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

namespace {

// Whether `older` holds much that `newer` does not: thousands of records
// either lacks, or, at the same length, a body of which many blocks were
// replaced (a sample of them looked at). Freeing the nodes an edit of a
// few blocks left costs less than handing them to other threads.
bool holdsMuchAlone(const tessaro::WordDocument& older, const tessaro::WordDocument& newer) {
  constexpr std::size_t kManyRecords = 1024;
  const std::size_t before = older.revisions.revisions.size();
  const std::size_t after = newer.revisions.revisions.size();
  if ((before > after ? before - after : after - before) >= kManyRecords) return true;
  if (older.body.children.sameList(newer.body.children)) return false;
  const std::vector<tessaro::BodyChild>& was = older.body.children.get();
  const std::vector<tessaro::BodyChild>& is = newer.body.children.get();
  constexpr std::size_t kSamples = 64;
  if (was.size() != is.size() || was.size() < 16 * kSamples) return false;
  std::size_t replaced = 0;
  for (std::size_t k = 0; k < kSamples; ++k) {
    const std::size_t i = was.size() * k / kSamples;
    if (!was[i].sameNode(is[i])) ++replaced;
  }
  return replaced >= kSamples / 4;
}

// Its records go first, so that those the body's paragraphs hold go with
// them; the body is freed side by side.
void releaseSnapshot(tessaro::WordDocument& snapshot) noexcept {
  snapshot.revisions.revisions = tessaro::RevisionList{};
  snapshot.releaseBody();
}

}  // namespace

void CheckpointWriter::enqueue(Job job) {
  auto fresh = std::make_unique<Job>(std::move(job));
  fresh->queued = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const auto& j) {
      return j->path == fresh->path && j->preparation == fresh->preparation && j->docId == fresh->docId;
    });
    if (waiting == queue_.end()) {
      queue_.push_back(std::move(fresh));
    } else {
      fresh->queued = (*waiting)->queued;
      std::swap(*waiting, fresh);
      // After settling or replacing thousands of changes, what the older
      // snapshot alone holds (most of the body as it stood) would cost the
      // request thread milliseconds to free: the worker frees it after its
      // write. A snapshot that holds little alone goes here, out of scope.
      if (holdsMuchAlone(fresh->snapshot, (*waiting)->snapshot)) {
        try {
          releasing_.push_back(std::move(fresh->snapshot));
        } catch (const std::bad_alloc&) {
          // Freed here instead.
        }
      }
    }
  }
  wake_.notify_one();
}

void CheckpointWriter::release(tessaro::WordDocument document) {
  {
    std::lock_guard lock(mutex_);
    releasing_.push_back(std::move(document));
  }
  wake_.notify_one();
}

bool CheckpointWriter::busyWith(const std::string* docId, bool preparations) const {
  if (docId == nullptr) return running_.has_value() || !queue_.empty();
  return (running_ == *docId && (preparations || !runningPreparation_)) ||
         std::any_of(queue_.begin(), queue_.end(),
                     [&](const auto& j) { return j->docId == *docId && (preparations || !j->preparation); });
}

std::vector<CheckpointWriter::Finished> CheckpointWriter::takeFinished() {
  std::vector<Finished> out;
  out.swap(finished_);
  return out;
}

std::vector<CheckpointWriter::Finished> CheckpointWriter::waitFor(const std::string& docId) {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !busyWith(&docId); });
  return takeFinished();
}

std::vector<CheckpointWriter::Finished> CheckpointWriter::waitAll() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !busyWith(nullptr); });
  return takeFinished();
}

std::vector<CheckpointWriter::Finished> CheckpointWriter::collect() {
  std::lock_guard lock(mutex_);
  return takeFinished();
}

std::vector<CheckpointWriter::Finished> CheckpointWriter::forget(const std::string& docId) {
  std::vector<std::unique_ptr<Job>> dropped;  // their snapshots go on this thread, after the lock
  std::unique_lock lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if ((*it)->docId == docId && (*it)->preparation) {
      dropped.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  if (running_ == docId && runningPreparation_) stopPreparation_ = true;
  idle_.wait(lock, [&] { return !busyWith(&docId, true); });
  return takeFinished();
}

void CheckpointWriter::finishPreparation(const std::string& docId) {
  std::unique_ptr<Job> waiting;  // its snapshot goes on this thread, after the lock
  {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const auto& j) { return j->docId == docId && j->preparation; });
    if (it != queue_.end()) {
      waiting = std::move(*it);
      queue_.erase(it);
    }
    idle_.wait(lock, [&] { return !(running_ == docId && runningPreparation_); });
  }
  if (!waiting || !prepare_ || !waiting->mainPartDeflate) return;
  const std::atomic<bool> stay{false};
  try {
    prepare_(waiting->snapshot, *waiting->mainPartDeflate, stay,
             waiting->piecesFrom ? &*waiting->piecesFrom : nullptr);
  } catch (...) {
    // Not prepared: the write deflates in full.
  }
}

void CheckpointWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !releasing_.empty(); });
    if (queue_.empty()) {
      if (releasing_.empty()) return;
      releaseHandedOver(lock);
      continue;
    }
    Finished done{std::move(queue_.front()), std::nullopt, {}};
    queue_.pop_front();
    running_ = done.job->docId;
    runningPreparation_ = done.job->preparation;
    stopPreparation_ = stopping_;
    lock.unlock();
    try {
      if (!done.job->preparation) {
        write_(done.job->snapshot, done.job->path, done.job->mainPartDeflate.get());
        // A checkpoint holds the same content as the original: it gets its mode.
        copyPermissionBits(done.job->modeFrom, done.job->path);
      } else if (prepare_ && done.job->mainPartDeflate && !stopPreparation_) {
        prepare_(done.job->snapshot, *done.job->mainPartDeflate, stopPreparation_,
                 done.job->piecesFrom ? &*done.job->piecesFrom : nullptr);
      }
    } catch (const std::exception& e) {
      done.error = e.what();
    } catch (...) {
      done.error = "unknown error";
    }
    done.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - done.job->queued);
    // What the snapshot alone still holds (after settling every change, most
    // of the body as it stood) is freed here, once the write is handed back:
    // on the request thread it would cost the next call milliseconds.
    // The job handed back keeps no document (moved from: nothing may read it).
    {
      tessaro::WordDocument snapshot = std::move(done.job->snapshot);
      std::optional<tessaro::WordDocument> piecesFrom = std::exchange(done.job->piecesFrom, std::nullopt);
      lock.lock();
      finished_.push_back(std::move(done));
      running_.reset();
      runningPreparation_ = false;
      idle_.notify_all();
      lock.unlock();
      releaseSnapshot(snapshot);
      if (piecesFrom) releaseSnapshot(*piecesFrom);
    }
    lock.lock();
    releaseHandedOver(lock);
  }
}

void CheckpointWriter::releaseHandedOver(std::unique_lock<std::mutex>& lock) {
  while (!releasing_.empty()) {
    std::vector<tessaro::WordDocument> documents = std::exchange(releasing_, {});
    lock.unlock();
    for (tessaro::WordDocument& document : documents) releaseSnapshot(document);
    documents.clear();
    lock.lock();
  }
}

}  // namespace velnor::server
