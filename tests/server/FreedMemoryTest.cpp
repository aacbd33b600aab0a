#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/FreedMemory.h"

namespace velnor::server {
namespace freed_memory_test {

using namespace std::chrono_literals;

// The memory of a closed document waits for the next call: any call but an
// open gives it back, once; an open keeps it for the new document, and what
// that leaves goes back in a quiet spell, never at the cost of the call after
// the open.
TEST(FreedMemoryTest, TheNextCallDecides) {
  std::atomic<int> releases = 0;
  {
    FreedMemory memory(1h, [&releases] { ++releases; });
    memory.callStarting(false);
    EXPECT_EQ(releases, 0) << "nothing was closed";
    memory.documentClosed();
    memory.callStarting(false);
    EXPECT_EQ(releases, 1);
    memory.callStarting(false);
    EXPECT_EQ(releases, 1) << "given back once";
    memory.documentClosed();
    memory.callStarting(true);
    EXPECT_EQ(releases, 1) << "an open reuses it";
    memory.documentRead();
    memory.callStarting(false);
    EXPECT_EQ(releases, 1) << "the call after the open does not wait for it";
  }
  FreedMemory quiet(20ms, [&releases] { ++releases; });
  quiet.documentClosed();
  quiet.callStarting(true);
  quiet.documentRead();
  quiet.callStarting(false);
  for (int i = 0; i < 500 && releases == 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(releases, 2) << "what the open left goes back in the quiet spell";
}

// What a read freed on its threads goes back in a quiet spell, never at the
// cost of the next call; a close still goes back at the next call.
TEST(FreedMemoryTest, AReadsBuffersWaitForQuiet) {
  std::atomic<int> releases = 0;
  {
    FreedMemory memory(1h, [&releases] { ++releases; });
    memory.documentRead();
    memory.callStarting(false);
    EXPECT_EQ(releases, 0) << "the call after an open does not wait for it";
    memory.documentClosed();
    memory.callStarting(false);
    EXPECT_EQ(releases, 1);
  }
  FreedMemory quiet(20ms, [&releases] { ++releases; });
  quiet.documentRead();
  for (int i = 0; i < 500 && releases == 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(releases, 2);
}

// A server left quiet after a close gives the memory back on its own.
TEST(FreedMemoryTest, AQuietSpellGivesItBack) {
  std::atomic<int> releases = 0;
  FreedMemory memory(20ms, [&releases] { ++releases; });
  memory.documentClosed();
  for (int i = 0; i < 500 && releases == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(releases, 1);
  memory.callStarting(false);
  EXPECT_EQ(releases, 1);
}

}  // namespace freed_memory_test
}  // namespace velnor::server
