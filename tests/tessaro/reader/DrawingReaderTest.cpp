/*
 * Feeds small WordprocessingML fragments to parseDrawing and checks the Drawing that comes back,
 * or that none does. The read helper wraps each fragment in a fixture and parses it against an
 * empty relationship collection, so a test needs only a string. The first tests check values read
 * from inline and anchored pictures, including what happens to malformed numbers. The last one
 * goes the other way: it reads a rich picture, edits it step by step through Shared, and checks
 * which parts of the source XML survive in toXML.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "ReaderFixture.h"
#include "tessaro/models/Shared.h"
#include "tessaro/reader/DrawingReader.h"

namespace tessaro::reader {
namespace drawing_reader_test {

using readertest::Fixture;

// Ids such as rId9 therefore have no target here; the tests expect imageId to be the raw id from
// the blip.
const RelationshipsCollection kNoRelationships;

// The arguments are spliced in as raw XML, in the order extent, docPr, blip. An empty string
// leaves that element out, which is how the failing cases drop wp:docPr.
std::string inlinePicture(const std::string& extent, const std::string& docPr, const std::string& blip) {
  return "<w:drawing><wp:inline>" + extent + docPr +
         "<a:graphic><a:graphicData><pic:pic><pic:blipFill>" + blip +
         "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// The fixture is destroyed on return, so whatever a test does with the result, toXML included,
// happens after it is gone.
std::optional<Drawing> read(const std::string& xml) {
  Fixture f(xml);
  return parseDrawing(*f.part, f.element(), kNoRelationships);
}

TEST(DrawingReaderTest, InlinePictures) {
  // A leading sign is accepted both ways: -5 stays negative and +5 reads as 5. This wp:docPr has
  // no name attribute, so the name falls back to "Picture"; the empty name further down is present
  // and must stay empty.
  const auto d = read(inlinePicture("<wp:extent cx=\"-5\" cy=\"+5\"/>", "<wp:docPr id=\"7\" descr=\"d\"/>",
                                    "<a:blip r:embed=\"rId9\"/>"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type, DrawingType::inline_);
  EXPECT_EQ(d->width, -5);
  EXPECT_EQ(d->height, 5);
  EXPECT_EQ(d->imageId, "rId9");
  EXPECT_EQ(d->name, "Picture");
  EXPECT_EQ(d->description, "d");
  EXPECT_EQ(d->docPrId, 7);
  EXPECT_FALSE(d->hasBorder || d->hasShadow);
  EXPECT_EQ(d->anchorPosition, AnchorPosition{});

  EXPECT_EQ(read(inlinePicture("<wp:extent cx=\"1\" cy=\"1\"/>", "<wp:docPr name=\"\"/>", "<a:blip embed=\"r\"/>"))->name,
            "");
  // No picture, no size: nothing.
  for (const std::string& bad : {
           // The first three fail on cx alone: a fraction, a leading space and an empty value are
           // not integers. The next two have a good size but no embedded image, and the last has
           // neither.
           inlinePicture("<wp:extent cx=\"12.5\" cy=\"1\"/>", "", "<a:blip r:embed=\"r\"/>"),
           inlinePicture("<wp:extent cx=\" 1\" cy=\"1\"/>", "", "<a:blip r:embed=\"r\"/>"),
           inlinePicture("<wp:extent cx=\"\" cy=\"1\"/>", "", "<a:blip r:embed=\"r\"/>"),
           inlinePicture("<wp:extent cx=\"1\" cy=\"1\"/>", "", "<a:blip r:link=\"r\"/>"),
           inlinePicture("<wp:extent cx=\"1\" cy=\"1\"/>", "", "<c:chart xmlns:c=\"urn:c\"/>"),
           std::string("<w:drawing/>"),
       }) {
    EXPECT_EQ(read(bad), std::nullopt) << bad;
  }
}

// The wp:docPr id as read is the picture's, 0 included (an unsignedInt; new
// pictures are numbered from 1): a picture read with id 0 and written as 1
// would share its id with the next picture inserted. Only an id no
// unsignedInt holds gets the model's own.
TEST(DrawingReaderTest, DocPrIdsAsRead) {
  // 4294967295 is 2^32 - 1, the largest unsignedInt, and is kept; one more falls back to 1. The
  // expected values are 64-bit so that the limit fits.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"0", 0}, {"7", 7}, {"4294967295", 4294967295}, {"4294967296", 1}, {"-1", 1}, {"x", 1}, {"", 1},
  };
  for (const auto& [id, expected] : cases) {
    const auto d = read(inlinePicture("<wp:extent cx=\"1\" cy=\"1\"/>", std::string("<wp:docPr id=\"") + id + "\"/>",
                                      "<a:blip r:embed=\"rId9\"/>"));
    ASSERT_TRUE(d) << id;
    EXPECT_EQ(d->docPrId, expected) << id;
  }
}

TEST(DrawingReaderTest, FloatingPicturePlacement) {
  // The attributes go straight after the tag name, so a non-empty string must start with a space.
  // The blip sits directly under wp:anchor, without the graphic and pic wrappers, and must still
  // be found.
  const auto anchor = [](const std::string& attributes, const std::string& inner) {
    return "<w:drawing><wp:anchor" + attributes + ">" + inner +
           "<wp:extent cx=\"10\" cy=\"20\"/><a:blip r:embed=\"rId1\"/></wp:anchor></w:drawing>";
  };
  auto d = read(anchor("", "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
                           "<wp:positionV relativeFrom=\"Page\"><wp:align>bottom</wp:align></wp:positionV>"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type, DrawingType::anchor);
  EXPECT_EQ(d->anchorPosition.horizontalRelativeFrom, HorizontalRelativeFrom::page);
  EXPECT_EQ(d->anchorPosition.horizontalOffset, 914400);
  EXPECT_EQ(d->anchorPosition.horizontalAlignment, std::nullopt);
  EXPECT_EQ(d->anchorPosition.verticalRelativeFrom, VerticalRelativeFrom::paragraph);  // wrong case
  EXPECT_EQ(d->anchorPosition.verticalAlignment, VerticalAlignment::bottom);

  // An unreadable offset is left unset rather than read as 0, and does not stop the alignment
  // beside it from being read.
  d = read(anchor("", "<wp:positionH><wp:posOffset>x</wp:posOffset><wp:align>center</wp:align></wp:positionH>"));
  EXPECT_EQ(d->anchorPosition.horizontalAlignment, HorizontalAlignment::center);
  EXPECT_EQ(d->anchorPosition.horizontalOffset, std::nullopt);

  // Wrap, distances and flags are read, not replaced by defaults.
  d = read(anchor(" distT=\"0\" distB=\"1\" distL=\"0\" distR=\"2\" behindDoc=\"1\" locked=\"1\" layoutInCell=\"0\""
                  " allowOverlap=\"false\" relativeHeight=\"251659264\"",
                  "<wp:wrapNone/>"));
  // wp:wrapNone alone does not settle the wrap type: behindDoc="1" makes it behindText, and
  // without that attribute it is inFrontOfText, as checked below.
  EXPECT_EQ(d->anchorPosition.wrapType, WrapType::behindText);
  EXPECT_EQ(d->anchorPosition.distanceLeft, 0);
  EXPECT_EQ(d->anchorPosition.distanceBottom, 1);
  EXPECT_EQ(d->anchorPosition.distanceRight, 2);
  EXPECT_TRUE(d->anchorPosition.locked);
  // Both spellings of false are covered: "0" for layoutInCell and "false" for allowOverlap.
  EXPECT_FALSE(d->anchorPosition.layoutInCell || d->anchorPosition.allowOverlap);
  // One search string spans both attributes, so their order and spacing in the output matter too.
  EXPECT_NE(d->toAnchorXML().find("relativeHeight=\"251659264\" behindDoc=\"1\""), std::string::npos);
  EXPECT_EQ(read(anchor("", "<wp:wrapNone/>"))->anchorPosition.wrapType, WrapType::inFrontOfText);
  EXPECT_EQ(read(anchor("", "<wp:wrapTopAndBottom/>"))->anchorPosition.wrapType, WrapType::topAndBottom);

  // A picture in a text box of a floating shape is read as that inline picture.
  d = read("<w:drawing><wp:anchor><wp:extent cx=\"1\" cy=\"1\"/><wps:txbx xmlns:wps=\"urn:wps\"><wp:inline>"
           "<wp:extent cx=\"5\" cy=\"6\"/><a:blip r:embed=\"rId2\"/></wp:inline></wps:txbx></wp:anchor></w:drawing>");
  // The outer anchor has a size but no blip outside the text box, so type and image id must both
  // come from the inner wp:inline.
  EXPECT_EQ(d->type, DrawingType::inline_);
  EXPECT_EQ(d->imageId, "rId2");
}

// An edited picture keeps its crop, effects, wrap polygon, link and SVG.
TEST(DrawingReaderTest, EditedPicturesKeepWhatTheModelDoesNotHold) {
  // Compared with toXML character for character below, so attribute order and self-closing tags
  // matter here.
  const std::string source =
      "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"5\""
      " behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\" wp14:anchorId=\"1A\""
      " xmlns:wp14=\"urn:wp14\">"
      "<wp:extent cx=\"10\" cy=\"20\"/><wp:effectExtent l=\"1\" t=\"2\" r=\"3\" b=\"4\"/>"
      "<wp:wrapTight wrapText=\"largest\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/></wp:wrapPolygon>"
      "</wp:wrapTight><wp:docPr id=\"4\" name=\"n\" title=\"T\"><a:hlinkClick r:id=\"rId8\"/></wp:docPr>"
      "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\" cstate=\"print\"><a:extLst>"
      "<a:ext uri=\"svg\"/></a:extLst></a:blip><a:srcRect l=\"10\"/><a:stretch/></pic:blipFill>"
      "<pic:spPr><a:xfrm/><a:prstGeom prst=\"rect\"/><a:ln w=\"1\"/><a:effectLst><a:outerShdw/></a:effectLst>"
      "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  auto picture = read(source);
  ASSERT_TRUE(picture);
  Shared<Drawing> d(std::move(*picture));
  EXPECT_EQ(d->toXML(), source);  // unchanged: as read
  // From here on the output must carry the new width yet still hold the source markup listed
  // below. The edits add up: the later checks run on a picture that is already 99 wide.
  d.edit().width = 99;
  const std::string xml = d->toXML();
  for (const char* kept : {"relativeHeight=\"5\"", "wp14:anchorId=\"1A\"", "<wp:effectExtent l=\"1\" t=\"2\" r=\"3\" b=\"4\"/>",
                           "<wp:wrapPolygon edited=\"0\">", "title=\"T\"><a:hlinkClick r:id=\"rId8\"/></wp:docPr>",
                           "cstate=\"print\"><a:extLst><a:ext uri=\"svg\"/></a:extLst></a:blip>", "<a:srcRect l=\"10\"/>",
                           "<a:ln w=\"1\"/><a:effectLst><a:outerShdw/></a:effectLst>", "cx=\"99\""}) {
    EXPECT_NE(xml.find(kept), std::string::npos) << kept;
  }
  // The source a:xfrm is empty, so a size written there must not be the old width of 10.
  EXPECT_EQ(xml.find("<a:ext cx=\"10\""), std::string::npos);
  // DrawingML puts the crop before the fill mode inside the blip fill, so the kept a:srcRect has
  // to come first.
  EXPECT_LT(xml.find("<a:srcRect"), xml.find("<a:stretch>"));
  // A wrap kind changed in the model replaces the kept wrap element.
  d.edit().anchorPosition.wrapType = WrapType::square;
  EXPECT_EQ(d->toXML().find("wrapTight"), std::string::npos);
  // A border set in the model replaces the kept outline.
  d.edit().hasBorder = true;
  // The same outline survived the width edit above, so it is setting the border that must remove
  // it.
  EXPECT_EQ(d->toXML().find("<a:ln w=\"1\"/>"), std::string::npos);
}

}  // namespace drawing_reader_test
}  // namespace tessaro::reader
