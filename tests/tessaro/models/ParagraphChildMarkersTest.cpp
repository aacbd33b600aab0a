#include <gtest/gtest.h>

#include "tessaro/models/ParagraphChildMarkers.h"

namespace tessaro {
namespace {

TEST(ParagraphChildMarkersTest, BookmarkForms) {
  const BookmarkRangeMarker start{RangeMarkerKind::start, 7, 2, "Own & name"};
  EXPECT_EQ(start.toParagraphXML("Para's"), "<w:bookmarkStart w:id=\"7\" w:name=\"Para&apos;s\"/>");
  EXPECT_EQ(start.toParagraphXML(""), "<w:bookmarkStart w:id=\"7\" w:name=\"\"/>");
  EXPECT_EQ(start.toBodyXML(), "<w:bookmarkStart w:id=\"7\" w:name=\"Own &amp; name\"/>");
  EXPECT_EQ((BookmarkRangeMarker{RangeMarkerKind::start, -3, std::nullopt, std::nullopt}).toBodyXML(),
            "<w:bookmarkStart w:id=\"-3\"/>");
  const BookmarkRangeMarker end{RangeMarkerKind::end, 7, std::nullopt, "ignored"};
  EXPECT_EQ(end.toParagraphXML("x"), "<w:bookmarkEnd w:id=\"7\"/>");
  EXPECT_EQ(end.toBodyXML(), "<w:bookmarkEnd w:id=\"7\"/>");
}

TEST(ParagraphChildMarkersTest, CommentPermissionAndProofingForms) {
  EXPECT_EQ((CommentRangeMarker{RangeMarkerKind::start, 4, 2}).toXML(), "<w:commentRangeStart w:id=\"4\"/>");
  EXPECT_EQ((CommentRangeMarker{RangeMarkerKind::end, 4, 2}).toXML(), "<w:commentRangeEnd w:id=\"4\"/>");

  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::start, "", std::nullopt, std::nullopt, 2}).toXML(),
            "<w:permStart w:id=\"\"/>");
  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::start, "p\"1", "R&D", "a<b", 2}).toXML(),
            "<w:permStart w:id=\"p&quot;1\" w:edGrp=\"R&amp;D\" w:ed=\"a&lt;b\"/>");
  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::end, "9", "everyone", "x", 2}).toXML(),
            "<w:permEnd w:id=\"9\"/>");

  EXPECT_EQ((ProofErrorMarker{ProofErrorMarker::ErrorType::gramEnd, 5}).toXML(), "<w:proofErr w:type=\"gramEnd\"/>");
}

TEST(ParagraphChildMarkersTest, RawValuesAreExact) {
  EXPECT_EQ(proofErrorTypeFromRawValue("spellStart"), ProofErrorMarker::ErrorType::spellStart);
  EXPECT_EQ(proofErrorTypeFromRawValue("SpellStart"), std::nullopt);
  EXPECT_EQ(proofErrorTypeFromRawValue(""), std::nullopt);
  EXPECT_EQ(rangeMarkerKindFromRawValue("end"), RangeMarkerKind::end);
  EXPECT_EQ(bidiOverrideElementFromRawValue("bdo"), BidiOverrideBlock::Element::bdo);
  EXPECT_EQ(bidiOverrideElementFromRawValue("BDO"), std::nullopt);
}

TEST(ParagraphChildMarkersTest, PositionTakesPartInEquality) {
  EXPECT_NE((CommentRangeMarker{RangeMarkerKind::start, 1, 2}), (CommentRangeMarker{RangeMarkerKind::start, 1, 3}));
  EXPECT_EQ((CommentRangeMarker{RangeMarkerKind::start, 1, std::nullopt}),
            (CommentRangeMarker{RangeMarkerKind::start, 1, std::nullopt}));
  EXPECT_NE((UnrecognizedChild{"ins", "<w:ins/>", 2}), (UnrecognizedChild{"ins", "<w:ins/>", std::nullopt}));
  EXPECT_EQ((SmartTagBlock{"<w:smartTag/>", 4}), (SmartTagBlock{"<w:smartTag/>", 4}));
}

}  // namespace
}  // namespace tessaro
