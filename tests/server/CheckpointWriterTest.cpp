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

tessaro::WordDocument bodyOf(std::size_t paragraphs, const std::string& text) {
  tessaro::WordDocument document;
  std::vector<tessaro::BodyChild> children;
  for (std::size_t i = 0; i < paragraphs; ++i) children.push_back(tessaro::BodyChild::paragraph(tessaro::Paragraph(text)));
  document.body.children = std::move(children);
  return document;
}

// A part text the document alone holds: it expires when the document is freed.
std::weak_ptr<const std::string> watchedPart(tessaro::WordDocument& document) {
  auto text = std::make_shared<const std::string>("older part");
  document.partTexts["word/x.xml"] = text;
  return text;
}

// A checkpoint replaced before it was written: when its snapshot holds much
// the newer one does not (after settling every change, most of the body),
// the writer frees it after its write, not the request thread that replaced
// it; a snapshot that holds little alone is freed at once, where it is.
TEST(CheckpointWriterTest, AReplacedSnapshotHoldingMuchAloneIsFreedByTheWriter) {
  struct Case {
    const char* name;
    bool newBody;  // the newer snapshot's body shares none of the older's
    bool heldAfterReplace;
  };
  const Case cases[] = {{"most of the body replaced", true, true}, {"the same body", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gate writes;
    CheckpointWriter writer(
        [&](const tessaro::WordDocument&, const std::string&, tessaro::IncrementalDeflate*) { writes.pass(); });
    // The writer is busy: the checkpoints of "a" wait.
    writer.enqueue(checkpointOf("busy"));
    tessaro::WordDocument older = bodyOf(2048, "as it stood");
    const std::weak_ptr<const std::string> olderText = watchedPart(older);
    tessaro::WordDocument newer = c.newBody ? bodyOf(2048, "settled") : older;
    newer.partTexts.clear();
    CheckpointWriter::Job first = checkpointOf("a");
    first.snapshot = std::move(older);
    writer.enqueue(std::move(first));
    CheckpointWriter::Job second = checkpointOf("a");
    second.snapshot = std::move(newer);
    writer.enqueue(std::move(second));
    EXPECT_EQ(!olderText.expired(), c.heldAfterReplace);
    writes.open();
    writer.waitAll();
  }
}

// What is handed over (a replaced snapshot, a document given to free) is
// held by the writer while it is busy, and freed before it stops.
TEST(CheckpointWriterTest, WhatIsHandedOverIsFreedByTheWriterBeforeItStops) {
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced snapshot" : "document released");
    std::weak_ptr<const std::string> olderText;
    {
      Gate writes;
      CheckpointWriter writer(
          [&](const tessaro::WordDocument&, const std::string&, tessaro::IncrementalDeflate*) { writes.pass(); });
      writer.enqueue(checkpointOf("busy"));
      tessaro::WordDocument older = bodyOf(2048, "as it stood");
      olderText = watchedPart(older);
      if (replaced) {
        CheckpointWriter::Job first = checkpointOf("a");
        first.snapshot = std::move(older);
        writer.enqueue(std::move(first));
        CheckpointWriter::Job second = checkpointOf("a");
        second.snapshot = bodyOf(2048, "settled");
        writer.enqueue(std::move(second));
      } else {
        writer.release(std::move(older));
      }
      EXPECT_FALSE(olderText.expired());
      writes.open();
    }
    EXPECT_TRUE(olderText.expired());
  }
}

}  // namespace checkpoint_writer_test
}  // namespace velnor::server
