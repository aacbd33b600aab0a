// Every input a fuzzer ever failed on is kept under regressions/<target>/ and
// replayed here, so a fault once found stays fixed in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace velnor::fuzz {
namespace regression_replay_test {

namespace fs = std::filesystem;

TEST(FuzzRegressionTest, EveryKeptInputIsHandledWithoutFault) {
  const fs::path root = fs::path(VELNOR_FUZZ_DIR) / "regressions";
  std::size_t replayed = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const Target target = targetNamed(folder.path().filename().string());
    ASSERT_NE(target, nullptr) << "no fuzz target named " << folder.path().filename();
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (!file.is_regular_file() || file.path().filename() == ".keep") continue;
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(file.path().string());
      target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  RecordProperty("replayed", static_cast<int>(replayed));
}

}  // namespace regression_replay_test
}  // namespace velnor::fuzz
