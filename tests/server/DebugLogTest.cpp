/*
 * Checks the debug log's line format, the switch that turns it on and the limit on what it keeps.
 * Each log under test gets a sink that collects its lines in a vector, so what was written can be
 * compared with what events() still holds. The environment switch is tested apart from any log
 * object, by setting the variable and asking again.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "server/DebugLog.h"

namespace velnor::server {
namespace debug_log_test {

TEST(DebugLogTest, LineFormat) {
  EXPECT_EQ(DebugLog::formatLine("2026-01-02T03:04:05.678Z", "storeDocument.entry",
                                 {{"doc_id", "a b"}, {"markDirty", "true"}, {"x", "k=v"}}),
            "[2026-01-02T03:04:05.678Z] DEBUG storeDocument.entry doc_id=a b markDirty=true x=k=v\n");
  // No pairs: the event name ends the line, with no trailing blank.
  EXPECT_EQ(DebugLog::formatLine("T", "e", {}), "[T] DEBUG e\n");
}

TEST(DebugLogTest, OffWritesAndKeepsNothing) {
  std::vector<std::string> lines;
  // The sink gets a string_view; emplace_back makes a string of its own from it, so the lines can
  // be checked after the call.
  DebugLog log(false, [&](std::string_view l) { lines.emplace_back(l); });
  for (int i = 0; i < 10; ++i) log.log("e", {{"k", "v"}});
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(log.events().empty());
}

TEST(DebugLogTest, OnWritesTimestampedLinesAndKeepsTheLastThousand) {
  std::vector<std::string> lines;
  DebugLog log(true, [&](std::string_view l) { lines.emplace_back(l); });
  // One event more than the log keeps: the sink gets all 1001 lines, while events() has dropped
  // n=0 and runs from n=1 to n=1000.
  for (int i = 0; i < 1001; ++i) log.log("event", {{"n", std::to_string(i)}});
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] DEBUG event n=0\n)")))
      << lines[0];
  ASSERT_EQ(log.events().size(), 1000u);
  EXPECT_EQ(log.events().front(), (DebugLog::Event{"event", {{"n", "1"}}}));
  EXPECT_EQ(log.events().back(), (DebugLog::Event{"event", {{"n", "1000"}}}));
}

TEST(DebugLogTest, OnlyTheExactValueDebugSwitchesItOn) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"debug", true}, {"DEBUG", false}, {" debug", false}, {"debug ", false}, {"", false}};
  for (const auto& c : cases) {
    ::setenv(DebugLog::kEnvironmentVariable, c.value, 1);
    EXPECT_EQ(DebugLog::enabledByEnvironment(), c.on) << '"' << c.value << '"';
  }
  ::unsetenv(DebugLog::kEnvironmentVariable);
  // A variable that is not set is a case apart from the empty value in the table.
  EXPECT_FALSE(DebugLog::enabledByEnvironment());
}

}  // namespace debug_log_test
}  // namespace velnor::server
