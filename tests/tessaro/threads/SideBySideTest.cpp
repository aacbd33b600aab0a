#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace side_by_side_test {

// Every stretch runs once; of several failures, the first in stretch order
// is the one thrown, after all have finished.
TEST(SideBySideTest, EveryStretchRunsAndTheFirstFailureInOrderIsThrown) {
  std::vector<std::atomic<int>> runs(6);
  runSideBySide(runs.size(), [&](std::size_t k) { ++runs[k]; });
  for (const auto& count : runs) EXPECT_EQ(count, 1);

  std::atomic<int> finished = 0;
  try {
    runSideBySide(5, [&](std::size_t k) {
      ++finished;
      if (k == 4) throw std::runtime_error("fourth");
      if (k == 2) throw std::runtime_error("second");
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "second");
  }
  EXPECT_EQ(finished, 5);
}

// The first stretch runs on the caller's thread, under its limit; stretches
// that run stretches of their own, many deep and from many callers at once,
// far more than there are kept threads, each run once and never wait on
// each other for ever.
TEST(SideBySideTest, NestedStretchesFromManyCallersAllRun) {
  const StretchLimit two(2);
  std::thread::id first;
  std::size_t firstLimit = 0;
  runSideBySide(3, [&](std::size_t k) {
    if (k != 0) return;
    first = std::this_thread::get_id();
    firstLimit = stretchCount(1000, 1);
  });
  EXPECT_EQ(first, std::this_thread::get_id());
  EXPECT_EQ(firstLimit, std::min<std::size_t>(2, stretchCount(1000, 1)));

  constexpr std::size_t kCallers = 6;
  constexpr std::size_t kWide = 5;
  std::vector<std::atomic<int>> runs(kCallers * kWide * kWide * kWide);
  std::vector<std::thread> callers;
  for (std::size_t caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      runSideBySide(kWide, [&](std::size_t a) {
        runSideBySide(kWide, [&](std::size_t b) {
          runSideBySide(kWide, [&](std::size_t c) { ++runs[((caller * kWide + a) * kWide + b) * kWide + c]; });
        });
      });
    });
  }
  for (auto& caller : callers) caller.join();
  for (const auto& count : runs) EXPECT_EQ(count, 1);
}

// A long stretch in the background that lends a hand between its units
// runs the stretches of a call made meanwhile, never its own batch's: the
// call finishes while every kept thread is still busy with the background
// work, and each of its stretches runs once.
TEST(SideBySideTest, ABackgroundStretchLendsAHandToACallMadeMeanwhile) {
  EXPECT_FALSE(lendAHand()) << "nothing waits";
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  if (processors < 2) GTEST_SKIP() << "no kept threads on one processor";
  std::atomic<bool> callDone = false;
  std::atomic<bool> ownRunTwice = false;
  std::vector<std::atomic<int>> backgroundRuns(processors);
  std::atomic<std::size_t> started = 0;
  std::thread background([&] {
    runSideBySide(processors, [&](std::size_t k) {
      if (++backgroundRuns[k] != 1) ownRunTwice = true;
      ++started;
      // Busy until the call is done: only a lent hand can run its stretches
      // on a kept thread; the caller runs the rest itself.
      while (!callDone) {
        lendAHand();
        std::this_thread::yield();
      }
    });
  });
  while (started < processors) std::this_thread::yield();
  std::vector<std::atomic<int>> runs(6);
  std::atomic<int> elsewhere = 0;
  const auto caller = std::this_thread::get_id();
  runSideBySide(runs.size(), [&](std::size_t k) {
    ++runs[k];
    if (std::this_thread::get_id() != caller) ++elsewhere;
    // Long enough that a lent hand claims a stretch before the caller has
    // run them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  callDone = true;
  background.join();
  for (const auto& count : runs) EXPECT_EQ(count, 1);
  for (const auto& count : backgroundRuns) EXPECT_EQ(count, 1);
  EXPECT_FALSE(ownRunTwice);
  EXPECT_GT(elsewhere, 0) << "no background stretch lent a hand";
}

// A limit caps the stretches asked for on its thread only, and limits nest.
TEST(SideBySideTest, ALimitHoldsOnItsThreadWhileItLives) {
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t unlimited = stretchCount(1000, 1);
  EXPECT_EQ(unlimited, std::min(processors, kMaxStretches));
  EXPECT_EQ(stretchCount(10, 100), 1u);
  {
    const StretchLimit outer(2);
    EXPECT_EQ(stretchCount(1000, 1), std::min<std::size_t>(2, unlimited));
    {
      const StretchLimit inner(0);
      EXPECT_EQ(stretchCount(1000, 1), 1u);
    }
    EXPECT_EQ(stretchCount(1000, 1), std::min<std::size_t>(2, unlimited));
    std::size_t elsewhere = 0;
    std::thread([&] { elsewhere = stretchCount(1000, 1); }).join();
    EXPECT_EQ(elsewhere, unlimited);
  }
  EXPECT_EQ(stretchCount(1000, 1), unlimited);
}

}  // namespace side_by_side_test
}  // namespace tessaro
