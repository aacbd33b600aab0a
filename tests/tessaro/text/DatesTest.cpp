/*
 * Checks parseISO8601 against a table of accepted and refused texts, then at dates far from the
 * present, where formatISO8601 must give back the text that was read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/text/Dates.h"

namespace tessaro {
namespace dates_test {

using namespace std::chrono;

TEST(DatesTest, ParsesInternetDateTimeWithWholeSecondsOnly) {
  const system_clock::time_point at = sys_days{year{2024} / 3 / 1} + hours{9} + minutes{30};
  struct Case {
    std::string text;
    std::optional<system_clock::time_point> expected;
  };
  // The offset is taken off the local time to reach UTC: 11:30 less +02:00 and 04:00 less -05:30
  // are both 09:30. 2024-02-29 is accepted as a leap day, while 2023-02-29 is refused.
  const std::vector<Case> cases = {
      {"2024-03-01T09:30:00Z", at},
      {"2024-03-01T11:30:00+02:00", at},
      {"2024-03-01T04:00:00-05:30", at},
      {"2024-02-29T00:00:00Z", sys_days{year{2024} / 2 / 29}},
      {"2024-03-01T09:30:00", std::nullopt},       // no zone
      {"2024-03-01T09:30:00.123Z", std::nullopt},  // fractional seconds
      {"2024-03-01", std::nullopt},
      {"2024-03-01 09:30:00Z", std::nullopt},
      {"2024-03-01T09:30:00z", std::nullopt},
      {"2024-03-01T09:30:00+0200", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-03-01T24:00:00Z", std::nullopt},
      {"2024-03-01T09:60:00Z", std::nullopt},
      {"2024-03-01T09:30:00+24:00", std::nullopt},
      {"+024-03-01T09:30:00Z", std::nullopt},
      {" 2024-03-01T09:30:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseISO8601(c.text), c.expected) << c.text;
}

TEST(DatesTest, TimesTheClockCannotHoldAreRefusedNotWrapped) {
  // The system clock counts nanoseconds in 64 bits: about 1677 to 2262.
  EXPECT_EQ(parseISO8601("9999-12-31T23:59:59Z"), std::nullopt);
  EXPECT_EQ(parseISO8601("0001-01-01T00:00:00Z"), std::nullopt);
  // 1900 lies before the 1970 epoch, so its count is negative yet still in range; the round trip
  // shows that it was neither refused nor wrapped.
  const auto early = parseISO8601("1900-01-01T00:00:00Z");
  ASSERT_TRUE(early);
  EXPECT_EQ(formatISO8601(*early), "1900-01-01T00:00:00Z");
}

}  // namespace dates_test
}  // namespace tessaro
