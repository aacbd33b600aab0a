#include "server/CheckpointWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velnor::server {
namespace checkpoint_writer_test {

// Holds whoever passes until it is opened.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

CheckpointWriter::Job preparationOf(const std::string& docId) {
  CheckpointWriter::Job job;
  job.docId = docId;
  job.mainPartDeflate = std::make_shared<tessaro::IncrementalDeflate>();
  job.preparation = true;
  return job;
}

CheckpointWriter::Job checkpointOf(const std::string& docId) {
  CheckpointWriter::Job job;
  job.docId = docId;
  job.path = "/nonexistent/" + docId + ".autosave.docx";
  return job;
}

// A write about to be made finishes the document's preparation first: one
// still waiting is made on the caller's thread (and not again by the
// writer), one running is waited for, another document's is left alone.
TEST(CheckpointWriterTest, APreparationIsFinishedForTheWriteThatNeedsIt) {
  struct Case {
    const char* name;
    bool running;  // the preparation has started on the writer's thread
    const char* finishing;
    int madeHere;
    bool endedFirst;
  };
  const Case cases[] = {
      {"waiting", false, "a", 1, true},
      {"running", true, "a", 0, true},
      {"another document's", false, "b", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gate writes;
    Gate preparations;
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<int> made{0};
    std::atomic<int> madeHere{0};
    const auto caller = std::this_thread::get_id();
    CheckpointWriter writer(
        [&](const tessaro::WordDocument&, const std::string&, tessaro::IncrementalDeflate*) { writes.pass(); },
        [&](const tessaro::WordDocument&, tessaro::IncrementalDeflate&, const std::atomic<bool>&,
            const tessaro::WordDocument*) {
          started = true;
          if (std::this_thread::get_id() == caller) {
            ++madeHere;
          } else {
            preparations.pass();
          }
          ++made;
          ended = true;
        });
    if (c.running) {
      writes.open();
      writer.enqueue(preparationOf("a"));
      while (!started) std::this_thread::yield();
    } else {
      // The writer is busy with a checkpoint: the preparation waits.
      writer.enqueue(checkpointOf("a"));
      writer.enqueue(preparationOf("a"));
    }
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      preparations.open();
    });
    writer.finishPreparation(c.finishing);
    EXPECT_EQ(ended.load(), c.endedFirst);
    EXPECT_EQ(madeHere.load(), c.madeHere);
    opener.join();
    writes.open();
    writer.waitAll();
    EXPECT_EQ(made.load(), 1);
  }
}

}  // namespace checkpoint_writer_test
}  // namespace velnor::server
