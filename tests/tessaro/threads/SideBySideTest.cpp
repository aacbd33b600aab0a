#include <gtest/gtest.h>

#include <atomic>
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
