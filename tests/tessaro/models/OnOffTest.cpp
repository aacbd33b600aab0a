#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/OnOff.h"
#include "tessaro/models/RunProperties.h"

namespace tessaro {
namespace on_off_test {

// Each w:val as Word reads it, and the element written back from the value.
TEST(OnOffTest, ReadsEveryWordSpellingAndWritesItBack) {
  struct Case {
    std::optional<std::string_view> val;
    bool on;
    std::string written;
  };
  const std::vector<Case> cases{
      {std::nullopt, true, "<w:b/>"},          {"1", true, "<w:b w:val=\"1\"/>"},
      {"true", true, "<w:b w:val=\"true\"/>"}, {"on", true, "<w:b w:val=\"on\"/>"},
      {"0", false, "<w:b w:val=\"0\"/>"},      {"false", false, "<w:b w:val=\"false\"/>"},
      {"off", false, "<w:b w:val=\"off\"/>"},
  };
  for (const auto& c : cases) {
    const std::optional<OnOff> value = OnOff::fromRawValue(c.val);
    ASSERT_TRUE(value.has_value()) << c.written;
    EXPECT_TRUE(value->isSet());
    EXPECT_EQ(value->isOn(), c.on) << c.written;
    EXPECT_EQ(value->isOff(), !c.on) << c.written;
    EXPECT_EQ(*value, OnOff(c.on)) << c.written;  // the spelling is not part of the value
    EXPECT_EQ(value->element("w:b"), c.written);
  }
  for (std::string_view unknown : {"", "yes", "2", "True", " 1"}) {
    EXPECT_EQ(OnOff::fromRawValue(unknown), std::nullopt) << unknown;
  }
}

TEST(OnOffTest, NotSetOnAndOffAreThreeValues) {
  const OnOff unset;
  EXPECT_FALSE(unset.isSet() || unset.isOn() || unset.isOff() || static_cast<bool>(unset));
  EXPECT_EQ(unset.element("w:b"), "");
  EXPECT_NE(unset, OnOff::off());
  EXPECT_NE(unset, OnOff::on());
  EXPECT_NE(OnOff::on(), OnOff::off());
  EXPECT_EQ(OnOff(true).element("w:i"), "<w:i/>");
  EXPECT_EQ(OnOff(false).element("w:i"), "<w:i w:val=\"0\"/>");
  EXPECT_FALSE(static_cast<bool>(OnOff::off()));
}

TEST(OnOffTest, OverlayReplacesWithASetValueOnly) {
  OnOff value = OnOff::on();
  value.overlay(OnOff{});
  EXPECT_TRUE(value.isOn());
  value.overlay(OnOff::off());
  EXPECT_TRUE(value.isOff());
  value.overlay(OnOff::on());
  EXPECT_TRUE(value.isOn());
}

// Regenerated for another reason, a flag keeps the spelling it was read with
// as long as its state is the same.
TEST(OnOffTest, AssigningTheSameStateKeepsTheSpellingAsRead) {
  OnOff value = *OnOff::fromRawValue("false");
  value = false;
  EXPECT_EQ(value.element("w:b"), "<w:b w:val=\"false\"/>");
  value = true;
  EXPECT_EQ(value.element("w:b"), "<w:b/>");
  OnOff read = *OnOff::fromRawValue("on");
  read = true;
  EXPECT_EQ(read.element("w:b"), "<w:b w:val=\"on\"/>");
}

// Formatting that turns bold off over a bold style survives the overlay of
// the style and the run's own formatting, and is written.
TEST(OnOffTest, OffOverAnOnStyleIsKeptAndWritten) {
  RunProperties style;
  style.bold = true;
  style.italic = true;
  RunProperties own;
  own.bold = false;
  RunProperties effective = style;
  effective.merge(own);
  EXPECT_TRUE(effective.bold.isOff());
  EXPECT_TRUE(effective.italic.isOn());
  EXPECT_EQ(effective.toXML(), "<w:b w:val=\"0\"/><w:i/>");
  EXPECT_EQ(own.toXML(), "<w:b w:val=\"0\"/>");
}

}  // namespace on_off_test
}  // namespace tessaro
