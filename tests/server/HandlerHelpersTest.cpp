/*
 * Tests the small helpers that tool handlers share: JSON escaping, finding the anchors present in
 * a call, naming colours and reading revision dates. Each is a plain function of its input, so the
 * tests are mostly tables of inputs and expected results. No server or document is needed.
 */
#include "server/HandlerHelpers.h"

#include <gtest/gtest.h>

namespace velnor::server {
namespace handler_helpers_test {

TEST(HandlerHelpersTest, JsonEscapeNamesFiveAndWritesOtherControlsAsUnicodeEscapes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a\tb\"c\x01", "a\\tb\\\"c\\u0001"},
      {"back\\slash\nline\rret", "back\\\\slash\\nline\\rret"},
      {"\x08\x1b\x1f", "\\u0008\\u001b\\u001f"},
      {"/\x7f caf\xC3\xA9 \xE4\xB8\xAD", "/\x7f caf\xC3\xA9 \xE4\xB8\xAD"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonEscape(c.in), c.out) << c.in;
}

TEST(HandlerHelpersTest, AnchorsCountOnlyWithTheirKindAndComeSorted) {
  // The kind decides, not the value: an empty after_text counts, while an index given as "3" or
  // 2.0 does not, and into_table_cell must be an object.
  const auto& list = toolAnchorWhitelist("insert_paragraph");
  EXPECT_EQ(detectPresentAnchors(Json::parse(R"({"index":"3","after_text":""})"), list),
            std::vector<std::string>{"after_text"});
  EXPECT_EQ(detectPresentAnchors(Json::parse(R"({"index":2,"after_text":"x","before_text":5})"), list),
            (std::vector<std::string>{"after_text", "index"}));
  EXPECT_TRUE(detectPresentAnchors(Json::parse(R"({"index":2.0,"into_table_cell":[1],"after_image_id":null})"), list)
                  .empty());
  EXPECT_EQ(detectPresentAnchors(Json::parse(R"({"into_table_cell":{},"after_image_id":"rId4"})"), list),
            (std::vector<std::string>{"after_image_id", "into_table_cell"}));
  // A key the tool does not take never counts, whatever its kind.
  EXPECT_TRUE(detectPresentAnchors(Json::parse(R"({"paragraph_index":1})"), list).empty());
  EXPECT_TRUE(toolAnchorWhitelist("get_text").empty());
}

TEST(HandlerHelpersTest, ColourNamesAndHex) {
  EXPECT_EQ(colorHexToName("808080"), "gray");
  EXPECT_EQ(colorHexToName("ff0000"), "red");
  // A value without a name comes back as it stands behind a "#", so one that already starts with
  // "#" ends up with two.
  EXPECT_EQ(colorHexToName("#FF0000"), "##FF0000");
  EXPECT_EQ(colorHexToName("auto"), "#auto");
  EXPECT_EQ(colorHexToName("123456"), "#123456");
  EXPECT_EQ(hexString({0x00, 0x0f, 0xab, 0xff}), "000fabff");
}

TEST(HandlerHelpersTest, RevisionDatesAreWholeSecondInternetTimesOrNothing) {
  using std::chrono::sys_days;
  using namespace std::chrono;
  // The instant that both accepted spellings stand for: 12:30 at +02:00 is 10:30 UTC.
  const auto jan15 = sys_days{year{2024} / 1 / 15} + hours{10} + minutes{30};
  const struct {
    // Absent and empty are separate inputs, and both give no date. So do a fraction of a second, a
    // missing zone and a day the calendar lacks, such as 30 February.
    std::optional<std::string> text;
    std::optional<system_clock::time_point> expected;
  } cases[] = {
      {"2024-01-15T10:30:00Z", jan15},
      {"2024-01-15T12:30:00+02:00", jan15},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"2024-01-15", std::nullopt},
      {"2024-01-15T10:30:00.123Z", std::nullopt},
      {"2024-01-15T10:30:00", std::nullopt},
      {"2024-02-30T10:30:00Z", std::nullopt},
      {"15/01/2024 10:30", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseISODate(c.text), c.expected) << c.text.value_or("(absent)");
}

}  // namespace handler_helpers_test
}  // namespace velnor::server
