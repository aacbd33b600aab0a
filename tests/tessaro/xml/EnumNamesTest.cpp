#include "tessaro/xml/EnumNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "tessaro/models/CharacterEffects.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/Drawing.h"
#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/Numbering.h"
#include "tessaro/models/ParagraphBorder.h"
#include "tessaro/models/ParagraphChildMarkers.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/SDTType.h"
#include "tessaro/models/Section.h"
#include "tessaro/models/Shading.h"
#include "tessaro/models/Style.h"
#include "tessaro/models/TableProperties.h"

namespace tessaro {
namespace enum_names_test {

// Every enumeration with WordprocessingML values: each case has one value,
// no two cases share one, and each value reads back as its case.
template <typename E>
class EnumNamesTest : public ::testing::Test {};

using NamedEnums =
    ::testing::Types<HeightRule, WidthType, CellVerticalAlignment, VerticalMerge, BorderStyle, TableLayout,
                     TableConditionalStyleType, UnderlineType, HighlightColor, VerticalAlign, Alignment, LineRule,
                     ParagraphBorderType, TextEffect, ShadingPattern, PageOrientation, SectionBreakType,
                     SectionVerticalAlignment, SectionPageNumberFormat, LineNumberRestart, NumberFormat, StyleType,
                     HorizontalRelativeFrom, VerticalRelativeFrom, HorizontalAlignment, VerticalAlignment,
                     HeaderFooterType, RelationshipType, SDTType, RangeMarkerKind, ProofErrorMarker::ErrorType,
                     SDTLockType, RevisionType>;
TYPED_TEST_SUITE(EnumNamesTest, NamedEnums);

TYPED_TEST(EnumNamesTest, EveryCaseRoundTripsThroughItsOwnValue) {
  const auto& names = EnumNames<TypeParam>::names;
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto value = static_cast<TypeParam>(i);
    EXPECT_TRUE(seen.insert(rawValue(value)).second) << "shared value " << rawValue(value);
    EXPECT_EQ(fromRawValue<TypeParam>(rawValue(value)), value) << rawValue(value);
  }
}

TYPED_TEST(EnumNamesTest, OtherTextIsAbsent) {
  const auto& names = EnumNames<TypeParam>::names;
  const bool emptyIsACase = std::find(names.begin(), names.end(), "") != names.end();
  if (!emptyIsACase) {
    EXPECT_EQ(fromRawValue<TypeParam>(""), std::nullopt);
  }
  // Exact and case-sensitive: a value with its first letter's case flipped is not a case.
  for (const auto name : names) {
    if (name.empty()) continue;
    std::string flipped(name);
    flipped[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(flipped[0])) ? std::tolower(flipped[0])
                                                                                          : std::toupper(flipped[0]));
    if (std::find(names.begin(), names.end(), flipped) == names.end()) {
      EXPECT_EQ(fromRawValue<TypeParam>(flipped), std::nullopt) << flipped;
    }
    EXPECT_EQ(fromRawValue<TypeParam>(std::string(name) + " "), std::nullopt) << name;
  }
}

}  // namespace enum_names_test
}  // namespace tessaro
