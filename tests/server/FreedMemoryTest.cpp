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

// What a session's writes keep goes once no call has been under way for the
// quiet spell, then the memory goes back: never during a call, once for
// each owner (the latest kept), and again after another spell while a write
// still has it.
TEST(FreedMemoryTest, WhatTheWritesKeepGoesInAQuietSpellWithoutACall) {
  std::atomic<int> releases = 0;
  std::atomic<int> letGo = 0;
  std::atomic<int> busyFor = 0;
  FreedMemory memory(20ms, [&releases] { ++releases; }, 20ms);
  const auto soon = [](const std::atomic<int>& count, int atLeast) {
    for (int i = 0; i < 500 && count < atLeast; ++i) std::this_thread::sleep_for(10ms);
    return count.load();
  };
  const int owner = 0;
  memory.callStarting(false);
  memory.keepUntilQuiet(&owner, [&] { return ++letGo, false; });  // replaced below
  memory.keepUntilQuiet(&owner, [&] {
    if (busyFor > 0) return --busyFor, false;
    return ++letGo, true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(letGo, 0) << "a call is under way";
  memory.callEnded();
  EXPECT_EQ(soon(letGo, 1), 1);
  EXPECT_EQ(soon(releases, 1), 1) << "what was let go of goes back";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(letGo, 1) << "once";

  busyFor = 2;  // a write has it for two spells
  memory.callStarting(false);
  memory.keepUntilQuiet(&owner, [&] {
    if (busyFor > 0) return --busyFor, false;
    return ++letGo, true;
  });
  memory.callEnded();
  EXPECT_EQ(soon(letGo, 2), 2);
  EXPECT_EQ(busyFor, 0);
}

}  // namespace freed_memory_test
}  // namespace velnor::server
