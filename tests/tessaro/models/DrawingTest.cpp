/*
 * Pins the DrawingML text that Drawing writes for inline and floating pictures, together with the
 * unit arithmetic and the refusals of its factories. A test builds a picture through a factory
 * such as fromPixels or anchor, changes public fields where it needs to, and compares what toXML,
 * toInlineXML or toAnchorXML return with text written out by hand. One inline and one anchored
 * picture are compared in full, whitespace included, and share the graphic block from
 * graphicLines. The later tests search for fragments, so they pin the order of neighbouring
 * elements but not the rest of the output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Drawing.h"

namespace tessaro {
namespace drawing_test {

const std::string kWP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Arguments are spliced in verbatim, so a caller passes text that is already escaped, as the
// inline test does with the ampersand in its name. The border has a line of its own, and without
// one that line still stands, holding nothing but its indentation; the writer must produce the
// same blank line for the full comparisons to match.
std::string graphicLines(const std::string& name, const std::string& rid, const std::string& cx,
                         const std::string& cy, const std::string& border) {
  return "        <wp:cNvGraphicFramePr>\n"
         "            <a:graphicFrameLocks xmlns:a=\"" + kA + "\" noChangeAspect=\"1\"/>\n"
         "        </wp:cNvGraphicFramePr>\n"
         "        <a:graphic xmlns:a=\"" + kA + "\">\n"
         "            <a:graphicData uri=\"" + kPic + "\">\n"
         "                <pic:pic xmlns:pic=\"" + kPic + "\">\n"
         "                    <pic:nvPicPr>\n"
         "                        <pic:cNvPr id=\"0\" name=\"" + name + "\"/>\n"
         "                        <pic:cNvPicPr/>\n"
         "                    </pic:nvPicPr>\n"
         "                    <pic:blipFill>\n"
         "                        <a:blip r:embed=\"" + rid + "\" xmlns:r=\"" + kR + "\"/>\n"
         "                        <a:stretch>\n"
         "                            <a:fillRect/>\n"
         "                        </a:stretch>\n"
         "                    </pic:blipFill>\n"
         "                    <pic:spPr>\n"
         "                        <a:xfrm>\n"
         "                            <a:off x=\"0\" y=\"0\"/>\n"
         "                            <a:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/>\n"
         "                        </a:xfrm>\n"
         "                        <a:prstGeom prst=\"rect\">\n"
         "                            <a:avLst/>\n"
         "                        </a:prstGeom>\n"
         "                        " + border + "\n"
         "                    </pic:spPr>\n"
         "                </pic:pic>\n"
         "            </a:graphicData>\n"
         "        </a:graphic>\n";
}

TEST(DrawingTest, InlinePictureWritesTheCompleteDrawingML) {
  // A pixel is 9525 EMU here: 100 x 9525 = 952500 and 50 x 9525 = 476250. The size must appear
  // twice in the output with equal numbers, in wp:extent and in the a:ext of the shape.
  Drawing d = Drawing::fromPixels(100, 50, "rId7", "Logo & Co", 3);
  // Quotes and angle brackets would end the descr attribute or the tag early, so the expected text
  // has them as entities. The name needs the same care in two places, docPr and cNvPr.
  d.description = "a \"quoted\" <alt>";
  const std::string expected =
      "<w:drawing>\n"
      "    <wp:inline xmlns:wp=\"" + kWP + "\"\n"
      "               distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">\n"
      "        <wp:extent cx=\"952500\" cy=\"476250\"/>\n"
      "        <wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>\n"
      "        <wp:docPr id=\"3\" name=\"Logo &amp; Co\" descr=\"a &quot;quoted&quot; &lt;alt&gt;\"/>\n" +
      graphicLines("Logo &amp; Co", "rId7", "952500", "476250", "") +
      "    </wp:inline>\n"
      "</w:drawing>";
  EXPECT_EQ(d.toInlineXML(), expected);
  // toXML chooses the writer by the drawing's type, so for a picture from fromPixels it must equal
  // the inline form.
  EXPECT_EQ(d.toXML(), expected);
}

TEST(DrawingTest, BorderOutlineFollowsThePresetGeometry) {
  Drawing d = Drawing::fromPixels(1, 1, "rId1", "p", 1);
  d.hasBorder = true;
  // Not a usable colour: the apostrophe shows that the colour string is escaped on its way into
  // the attribute.
  d.borderColor = "FF'00";
  d.borderWidth = 12700;
  const std::string border =
      "<a:ln w=\"12700\">\n    <a:solidFill>\n        <a:srgbClr val=\"FF&apos;00\"/>\n    </a:solidFill>\n</a:ln>";
  EXPECT_EQ(d.borderXML(), border);
  // The outline is inserted as one block after the preset geometry. Its first line alone gets the
  // surrounding indentation, while the inner lines keep those that borderXML gave them, so
  // reindenting the block would break this match.
  EXPECT_NE(d.toInlineXML().find("</a:prstGeom>\n                        " + border + "\n                    </pic:spPr>"),
            std::string::npos);
}

TEST(DrawingTest, AnchorPictureWritesPlacementWrapAndDocPrId) {
  // The anchor factory takes EMU and not pixels, so 914400 and 457200 come out unchanged.
  Drawing d = Drawing::anchor(914400, 457200, "rId2", AnchorPosition::centeredOnPage(), "Float", 42);
  // The position blocks keep their own shallow indentation inside the anchor, and the comparison
  // is exact about it. Element order matters as well: simplePos, positionH, positionV, extent,
  // effectExtent, the wrap element, then docPr is the sequence the schema demands.
  const std::string expected =
      "<w:drawing>\n"
      "    <wp:anchor xmlns:wp=\"" + kWP + "\"\n"
      "               distT=\"0\" distB=\"0\"\n"
      "               distL=\"114300\" distR=\"114300\"\n"
      "               simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"0\"\n"
      "               locked=\"0\"\n"
      "               layoutInCell=\"1\"\n"
      "               allowOverlap=\"1\">\n"
      "        <wp:simplePos x=\"0\" y=\"0\"/>\n"
      "        <wp:positionH relativeFrom=\"page\">\n"
      "    <wp:align>center</wp:align>\n"
      "</wp:positionH>\n"
      "        <wp:positionV relativeFrom=\"page\">\n"
      "    <wp:align>center</wp:align>\n"
      "</wp:positionV>\n"
      "        <wp:extent cx=\"914400\" cy=\"457200\"/>\n"
      "        <wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>\n"
      "        <wp:wrapSquare wrapText=\"bothSides\"/>\n"
      "        <wp:docPr id=\"42\" name=\"Float\" descr=\"\"/>\n" +
      graphicLines("Float", "rId2", "914400", "457200", "") +
      "    </wp:anchor>\n"
      "</w:drawing>";
  EXPECT_EQ(d.toAnchorXML(), expected);
  EXPECT_EQ(d.toXML(), expected);
}

TEST(DrawingTest, AnchorPositionBlocks) {
  struct Case {
    AnchorPosition position;
    std::string horizontal;
    std::string vertical;
  };
  // The vertical axis gets no alignment, so its offset of -200 must survive with its sign, while
  // the horizontal 100 must vanish from the output. The two axes are thus decided separately.
  AnchorPosition both = AnchorPosition::absolute(
      100, -200, {HorizontalRelativeFrom::leftMargin, VerticalRelativeFrom::bottomMargin});
  both.horizontalAlignment = HorizontalAlignment::outside;  // alignment wins over the offset
  // A default position is measured from the column and the paragraph with offset 0. alignRight
  // changes the horizontal axis to the margin and leaves the vertical one at that default.
  const std::vector<Case> cases = {
      {AnchorPosition(), "relativeFrom=\"column\">\n    <wp:posOffset>0</wp:posOffset>",
       "relativeFrom=\"paragraph\">\n    <wp:posOffset>0</wp:posOffset>"},
      {both, "relativeFrom=\"leftMargin\">\n    <wp:align>outside</wp:align>",
       "relativeFrom=\"bottomMargin\">\n    <wp:posOffset>-200</wp:posOffset>"},
      {AnchorPosition::alignRight(), "relativeFrom=\"margin\">\n    <wp:align>right</wp:align>",
       "relativeFrom=\"paragraph\">\n    <wp:posOffset>0</wp:posOffset>"},
  };
  for (const auto& c : cases) {
    const std::string xml = Drawing::anchor(1, 1, "rId1", c.position, "n", 1).toAnchorXML();
    // The closing tag is part of the searched text, directly after the one child. A block holding
    // both an alignment and an offset would therefore fail, as the schema allows one or the other.
    EXPECT_NE(xml.find("<wp:positionH " + c.horizontal + "\n</wp:positionH>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<wp:positionV " + c.vertical + "\n</wp:positionV>"), std::string::npos) << xml;
  }
}

TEST(DrawingTest, EveryFloatingPictureCarriesExactlyOneWrapElement) {
  // Tight and through wrapping cannot go without an outline (wp:wrapPolygon
  // is required there): a new picture wraps along its own rectangle.
  const std::string rectangle =
      "<wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
      "<wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"0\" y=\"0\"/>"
      "</wp:wrapPolygon>";
  struct Case {
    WrapType wrap;
    std::string element;
    std::string behind;
  };
  // none and inFrontOfText give the same wrapNone and behindDoc 0, so the written XML does not
  // tell them apart. behindText shares the element too and differs by behindDoc 1 alone.
  const std::vector<Case> cases = {
      {WrapType::none, "<wp:wrapNone/>", "0"},
      {WrapType::square, "<wp:wrapSquare wrapText=\"bothSides\"/>", "0"},
      {WrapType::tight, "<wp:wrapTight wrapText=\"bothSides\">" + rectangle + "</wp:wrapTight>", "0"},
      {WrapType::through, "<wp:wrapThrough wrapText=\"bothSides\">" + rectangle + "</wp:wrapThrough>", "0"},
      {WrapType::topAndBottom, "<wp:wrapTopAndBottom/>", "0"},
      {WrapType::behindText, "<wp:wrapNone/>", "1"},
      {WrapType::inFrontOfText, "<wp:wrapNone/>", "0"},
  };
  for (const auto& c : cases) {
    AnchorPosition p;
    p.wrapType = c.wrap;
    const std::string xml = Drawing::anchor(1, 1, "rId1", p, "n", 1).toAnchorXML();
    // Searching with both neighbours pins the place of the wrap element, between effectExtent and
    // docPr, and not just its presence.
    EXPECT_NE(xml.find("<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>\n        " + c.element +
                       "\n        <wp:docPr"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("behindDoc=\"" + c.behind + "\""), std::string::npos);
    // Counts opening tags that start with the wrap prefix. wp:wrapPolygon shares that prefix but
    // is a child of the tight and through elements, so it is skipped; 15 is the length of its name
    // with the bracket and prefix. For tight wrapping the search hits wrapTight and wrapPolygon
    // and counts 1.
    std::size_t wraps = 0;
    for (std::size_t at = xml.find("<wp:wrap"); at != std::string::npos; at = xml.find("<wp:wrap", at + 1)) {
      if (xml.compare(at, 15, "<wp:wrapPolygon") != 0) ++wraps;
    }
    EXPECT_EQ(wraps, 1u);
  }
  EXPECT_EQ(Drawing::anchor(1, 1, "r", AnchorPosition::floatBehindText(), "n", 1).anchorPosition.wrapType,
            WrapType::behindText);
}

TEST(DrawingTest, DocPrIdIsTheCallersAndDistinctPicturesDiffer) {
  // The two pictures differ in nothing but the id argument, so the ids in the XML can come from
  // nowhere else. Keeping them distinct is the caller's duty.
  const std::string first = Drawing::fromPixels(1, 1, "rId1", "a", 1).toXML();
  const std::string second = Drawing::fromPixels(1, 1, "rId1", "a", 2).toXML();
  EXPECT_NE(first.find("<wp:docPr id=\"1\""), std::string::npos);
  EXPECT_NE(second.find("<wp:docPr id=\"2\""), std::string::npos);
  // The largest accepted id, 2^32 - 1, must be written in full and not wrapped to a negative
  // number.
  EXPECT_NE(Drawing::fromPixels(1, 1, "r", "a", kMaxDocPrId).toXML().find("id=\"4294967295\""), std::string::npos);
  // The accepted range is 1 to kMaxDocPrId, and both edges are tried from outside with 0 and
  // kMaxDocPrId + 1. Ids travel as 64-bit values, so the one past the maximum reaches the check
  // intact.
  for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, kMaxDocPrId + 1, INT64_MAX}) {
    EXPECT_THROW(Drawing::fromPixels(1, 1, "r", "a", bad), WordError) << bad;
  }
}

TEST(DrawingTest, FactoriesConvertToEMUAndRefuseOverflow) {
  const Drawing px = Drawing::fromPixels(100, 50, "rId1", "n", 1);
  EXPECT_EQ(px.width, 952500);
  EXPECT_EQ(px.height, 476250);
  EXPECT_EQ(px.type, DrawingType::inline_);
  EXPECT_EQ(px.description, "");
  EXPECT_EQ(px.borderColor, "000000");
  EXPECT_EQ(px.borderWidth, 9525);
  // An inch is 914400 EMU, so 1.5 gives 1371600. The tiny negative height is -9.144 EMU before
  // conversion; rounding down would give -10. A negative size is not refused by this factory.
  EXPECT_EQ(Drawing::fromInches(1.5, -0.00001, "r", "n", 1).width, 1371600);
  EXPECT_EQ(Drawing::fromInches(1.5, -0.00001, "r", "n", 1).height, -9);  // truncated toward zero
  // A centimetre is 360000 EMU: 2.5 x 360000 = 900000.
  EXPECT_EQ(Drawing::fromCentimetres(2.5, 1, "r", "n", 1).width, 900000);
  const Drawing a = Drawing::anchorFromPixels(2, 3, "r", AnchorPosition::alignLeft(), "n", 5);
  EXPECT_EQ(a.type, DrawingType::anchor);
  EXPECT_EQ(a.width, 19050);
  EXPECT_EQ(a.anchorPosition, AnchorPosition::alignLeft());

  Drawing narrow = px;
  // One EMU short of a pixel: 9524 / 9525 is 0 in integer division, so reading back in pixels
  // drops the remainder and does not round.
  narrow.width = 9524;
  EXPECT_EQ(narrow.widthInPixels(), 0);
  EXPECT_EQ(px.heightInPixels(), 50);

  // The smallest positive pixel count whose product with 9525 no longer fits in 64 bits. The
  // multiplication must be checked beforehand, since signed overflow is undefined in C++.
  EXPECT_THROW(Drawing::fromPixels(INT64_MAX / 9525 + 1, 1, "r", "n", 1), WordError);
  EXPECT_THROW(Drawing::anchorFromPixels(1, INT64_MIN, "r", {}, "n", 1), WordError);
  // 1e300 inches is still a finite double after scaling but far outside the 64-bit range, and
  // converting such a value to an integer is undefined. NaN needs care of its own, because
  // comparing it with a limit yields false.
  EXPECT_THROW(Drawing::fromInches(1e300, 1, "r", "n", 1), WordError);
  EXPECT_THROW(Drawing::fromCentimetres(1, std::numeric_limits<double>::quiet_NaN(), "r", "n", 1), WordError);
  EXPECT_THROW(Drawing::fromInches(std::numeric_limits<double>::infinity(), 1, "r", "n", 1), WordError);
}

TEST(DrawingTest, EqualityCoversPlacementAndShadow) {
  Drawing a = Drawing::anchor(1, 1, "r", AnchorPosition(), "n", 1);
  Drawing b = a;
  EXPECT_EQ(a, b);
  b.anchorPosition.locked = true;
  EXPECT_NE(a, b);
  // Starting again from a copy makes the shadow the sole difference, so the earlier change of
  // locked cannot hide a comparison that ignores hasShadow.
  b = a;
  b.hasShadow = true;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.toXML().find("effectLst"), std::string::npos);
  const std::string shadowed = b.toXML();
  // The blank line of the absent border stays in front of the effect list, which comes last in the
  // shape properties here.
  EXPECT_NE(shadowed.find("</a:prstGeom>\n                        \n                        <a:effectLst>" +
                          std::string(kPictureShadow) + "</a:effectLst>\n                    </pic:spPr>"),
            std::string::npos)
      << shadowed;
}

// The shadow goes into the effect list a picture was read with, in its
// schema place, and comes out of it again; what else the list holds stays.
TEST(DrawingTest, ShadowInTheKeptEffectList) {
  const std::string shadow(kPictureShadow);
  // With the flag on, the standard shadow is inserted after glow and before softEdge, but a list
  // that already has an outer shadow keeps its own, dist included. With the flag off, the shadow
  // goes along with its children, and a list left with nothing is still written as an empty
  // element.
  const struct {
    const char* kept;
    bool shadow;
    std::string written;  // the effect list as written; empty: the kept one
  } cases[] = {
      {"<a:effectLst/>", true, "<a:effectLst>" + shadow + "</a:effectLst>"},
      {"<a:effectLst><a:glow rad=\"1\"/><a:softEdge rad=\"2\"/></a:effectLst>", true,
       "<a:effectLst><a:glow rad=\"1\"/>" + shadow + "<a:softEdge rad=\"2\"/></a:effectLst>"},
      {"<a:effectLst><a:glow rad=\"1\"/></a:effectLst>", true, "<a:effectLst><a:glow rad=\"1\"/>" + shadow + "</a:effectLst>"},
      {"<a:effectLst><a:outerShdw dist=\"1\"><a:srgbClr val=\"000000\"/></a:outerShdw><a:reflection/></a:effectLst>", false,
       "<a:effectLst><a:reflection/></a:effectLst>"},
      {"<a:effectLst><a:outerShdw dist=\"1\"/></a:effectLst>", false, "<a:effectLst></a:effectLst>"},
      {"<a:effectLst><a:outerShdw dist=\"1\"/></a:effectLst>", true, ""},
      {"<a:effectLst><a:glow rad=\"1\"/></a:effectLst>", false, ""},
  };
  for (const auto& c : cases) {
    Drawing d = Drawing::fromPixels(1, 1, "r", "n", 1);
    // The outline and the 3D scene stand on either side so that the search below also proves the
    // list keeps its place among the shape's children.
    d.kept.shapeChildren = {{"ln", "<a:ln w=\"1\"/>"}, {"effectLst", c.kept}, {"scene3d", "<a:scene3d/>"}};
    d.hasShadow = c.shadow;
    const std::string xml = d.toXML();
    const std::string list = c.written.empty() ? std::string(c.kept) : c.written;
    EXPECT_NE(xml.find("<a:ln w=\"1\"/>" + list + "<a:scene3d/>"), std::string::npos) << c.kept << "\n" << xml;
    // Asked after toXML has run: the answer must still follow the list as read, so writing adds
    // the shadow to the output and not to the kept children.
    EXPECT_EQ(holdsShadow(d.kept), std::string(c.kept).find("outerShdw") != std::string::npos) << c.kept;
  }
  // A list of the model's takes the place of an effect graph.
  Drawing graph = Drawing::fromPixels(1, 1, "r", "n", 1);
  // The schema lets a shape have an effect list or an effect graph but not both, so the graph has
  // to go when the shadow brings a list.
  graph.kept.shapeChildren = {{"effectDag", "<a:effectDag/>"}};
  graph.hasShadow = true;
  EXPECT_EQ(graph.toXML().find("effectDag"), std::string::npos);
  EXPECT_NE(graph.toXML().find("<a:effectLst>" + shadow + "</a:effectLst>"), std::string::npos);
}

// Matching is exact in case, so Page is refused where page is a value. The horizontal and vertical
// sets are separate: column has no vertical meaning and left is no vertical alignment.
TEST(DrawingTest, PlacementRawValuesAreExact) {
  EXPECT_EQ(fromRawValue<HorizontalRelativeFrom>("outsideMargin"), HorizontalRelativeFrom::outsideMargin);
  EXPECT_EQ(fromRawValue<HorizontalRelativeFrom>("Page"), std::nullopt);
  EXPECT_EQ(fromRawValue<VerticalRelativeFrom>("line"), VerticalRelativeFrom::line);
  EXPECT_EQ(fromRawValue<VerticalRelativeFrom>("column"), std::nullopt);
  EXPECT_EQ(fromRawValue<HorizontalAlignment>("inside"), HorizontalAlignment::inside);
  EXPECT_EQ(fromRawValue<VerticalAlignment>("left"), std::nullopt);
  EXPECT_EQ(rawValue(VerticalAlignment::bottom), "bottom");
}

}  // namespace drawing_test
}  // namespace tessaro
