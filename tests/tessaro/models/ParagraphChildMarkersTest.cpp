/*
 * Checks the elements written for the markers that stand between runs: bookmarks, comment ranges,
 * permission ranges and proofing errors. For the ranges a kind value picks the start or the end
 * element, and an end element carries just the id.
 */
#include <gtest/gtest.h>

#include "tessaro/models/ParagraphChildMarkers.h"

namespace tessaro {
namespace paragraph_child_markers_test {

TEST(ParagraphChildMarkersTest, BookmarkForms) {
  // An absent name leaves w:name out, while an empty one writes it empty. An end marker drops a
  // name it was given, and negative ids are kept.
  const struct {
    BookmarkRangeMarker marker;
    const char* xml;
  } cases[] = {
      {BookmarkRangeMarker::start(7, "Para's"), "<w:bookmarkStart w:id=\"7\" w:name=\"Para&apos;s\"/>"},
      {BookmarkRangeMarker::start(7, ""), "<w:bookmarkStart w:id=\"7\" w:name=\"\"/>"},
      {BookmarkRangeMarker{RangeMarkerKind::start, 7, "Own & name", {}}, "<w:bookmarkStart w:id=\"7\" w:name=\"Own &amp; name\"/>"},
      {BookmarkRangeMarker{RangeMarkerKind::start, -3, std::nullopt, {}}, "<w:bookmarkStart w:id=\"-3\"/>"},
      {BookmarkRangeMarker{RangeMarkerKind::end, 7, "ignored", {}}, "<w:bookmarkEnd w:id=\"7\"/>"},
      {BookmarkRangeMarker::end(7), "<w:bookmarkEnd w:id=\"7\"/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.marker.toXML(), c.xml);
}

TEST(ParagraphChildMarkersTest, CommentPermissionAndProofingForms) {
  EXPECT_EQ((CommentRangeMarker{RangeMarkerKind::start, 4}).toXML(), "<w:commentRangeStart w:id=\"4\"/>");
  EXPECT_EQ((CommentRangeMarker{RangeMarkerKind::end, 4}).toXML(), "<w:commentRangeEnd w:id=\"4\"/>");

  // The id is written even when empty, but the absent group and editor leave their attributes out.
  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::start, "", std::nullopt, std::nullopt}).toXML(),
            "<w:permStart w:id=\"\"/>");
  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::start, "p\"1", "R&D", "a<b"}).toXML(),
            "<w:permStart w:id=\"p&quot;1\" w:edGrp=\"R&amp;D\" w:ed=\"a&lt;b\"/>");
  // The group and editor are set here on purpose: an end marker must not write them.
  EXPECT_EQ((PermissionRangeMarker{RangeMarkerKind::end, "9", "everyone", "x"}).toXML(), "<w:permEnd w:id=\"9\"/>");

  EXPECT_EQ((ProofErrorMarker{ProofErrorMarker::ErrorType::gramEnd}).toXML(), "<w:proofErr w:type=\"gramEnd\"/>");
}

TEST(ParagraphChildMarkersTest, RawValuesAreExact) {
  EXPECT_EQ(fromRawValue<ProofErrorMarker::ErrorType>("spellStart"), ProofErrorMarker::ErrorType::spellStart);
  EXPECT_EQ(fromRawValue<ProofErrorMarker::ErrorType>("SpellStart"), std::nullopt);
  EXPECT_EQ(fromRawValue<ProofErrorMarker::ErrorType>(""), std::nullopt);
  EXPECT_EQ(fromRawValue<RangeMarkerKind>("end"), RangeMarkerKind::end);
}

}  // namespace paragraph_child_markers_test
}  // namespace tessaro
