/*
 * Checks how the content types part is read into defaults and overrides, how the model's list is
 * merged over what was read, and how the result is written back. Each test feeds XML text to
 * ContentTypesOverlay and compares the outcome with text or maps built from the same small
 * helpers, so sorting, escaping and spacing are checked to the byte. The last test covers input
 * that has to end in a typed error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/package/ContentTypesOverlay.h"

namespace tessaro {
namespace content_types_overlay_test {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";

std::string types(const std::string& body) { return kHead + body + "</Types>"; }
std::string ovr(const std::string& name, const std::string& type) {
  return "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
}
std::string def(const std::string& ext, const std::string& type) {
  return "<Default Extension=\"" + ext + "\" ContentType=\"" + type + "\"/>";
}

// The middle entry covers numbered headers such as /word/header3.xml by its beginning.
// /word/glossary/document.xml and /Word/Document.xml fall under none of the three, so matching
// starts at the front of the name and respects case.
const std::vector<std::string> kPatterns = {"/word/document.xml", "/word/header", "/word/comments.xml"};

TEST(ContentTypesOverlayTest, ManagedOverridesAreReplacedOthersKeptAllSorted) {
  const auto overlay = ContentTypesOverlay::fromText(
      types(def("xml", "application/xml") + def("rels", "R") + ovr("/word/document.xml", "old") +
            ovr("/word/header3.xml", "H") + ovr("/customXml/itemProps1.xml", "C") + ovr("/Word/Document.xml", "caps") +
            ovr("/word/glossary/document.xml", "G")));
  // header3 goes because a pattern covers it and the new list lacks it, while document.xml changes
  // from "old" to "D". Sorting is by byte value, which puts the capital W of /Word before the c of
  // /customXml.
  EXPECT_EQ(overlay.merge({{"/word/header1.xml", "H1"}, {"/word/document.xml", "D"}}, kPatterns),
            types(def("rels", "R") + def("xml", "application/xml") + ovr("/Word/Document.xml", "caps") +
                  ovr("/customXml/itemProps1.xml", "C") + ovr("/word/document.xml", "D") +
                  ovr("/word/glossary/document.xml", "G") + ovr("/word/header1.xml", "H1")));
  // Only a managed entry with no successor counts as dropped: document.xml is replaced, so it is
  // not reported.
  EXPECT_EQ(overlay.droppedOverrides({{"/word/header1.xml", "H1"}, {"/word/document.xml", "D"}}, kPatterns),
            (std::vector<std::string>{"/word/header3.xml"}));
  // A part still in use keeps its entry although the model no longer lists it.
  EXPECT_TRUE(overlay.droppedOverrides({}, kPatterns, {"/word/header3.xml", "/word/document.xml"}).empty());
}

TEST(ContentTypesOverlayTest, EntriesAreReadHoweverWritten) {
  const std::string text = types(
      "<override PartName=\"/a.xml\" ContentType=\"A\"/>"       // element name in any case
      "<Override partname=\"/b.xml\" ContentType=\"B\"/>"       // attribute names exact
      "<Override PartName='/c.xml' ContentType='C'></Override>"  // quotes and end tag
      "<ct:Override xmlns:ct=\"urn:ct\" PartName=\"/d.xml\" ContentType=\"D&amp;&quot;x&quot;\"/>"
      "<Override PartName=\"/a.xml\" ContentType=\"A2\"/>"  // the later one wins
      "<Override PartName=\"/e.xml\"/>"
      "<Override PartName=\"/f&#1;.xml\" ContentType=\"F\"/>");
  // /b.xml is missing because its attribute is spelled partname, and /e.xml because it has no
  // ContentType. The reference to control character 1 vanishes from the name, leaving /f.xml.
  EXPECT_EQ(ContentTypesOverlay::parseEntries(text, "Override", "PartName"),
            (std::map<std::string, std::string>{
                {"/a.xml", "A2"}, {"/c.xml", "C"}, {"/d.xml", "D&\"x\""}, {"/f.xml", "F"}}));
  // Written back with one level of escaping, the apostrophe as it is.
  EXPECT_EQ(ContentTypesOverlay::serialize({{"x'y", "t"}}, {{"/d.xml", "D&\"x\""}}),
            types(def("x'y", "t") + ovr("/d.xml", "D&amp;&quot;x&quot;")));
  EXPECT_TRUE(ContentTypesOverlay::parseEntries("", "Default", "Extension").empty());
}

TEST(ContentTypesOverlayTest, OnlyTheDeclarationIsFollowedByALineFeed) {
  const std::string out = ContentTypesOverlay{}.merge({{"/word/document.xml", "D"}}, kPatterns);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_EQ(out.back(), '>');
}

TEST(ContentTypesOverlayTest, RequiredDefaultsAreAddedOnlyWhenNoneDeclaresTheExtension) {
  const auto overlay = ContentTypesOverlay::fromText(types(def("PNG", "image/png") + def("xml", "application/xml")));
  // Extensions compare without regard to case, so "PNG" as read satisfies "png" and keeps its
  // spelling. The declared type for xml also wins over the required text/xml, which leaves emf as
  // the one addition.
  EXPECT_EQ(overlay.mergedDefaults({{"png", "image/png"}, {"emf", "image/x-emf"}, {"xml", "text/xml"}}),
            (std::map<std::string, std::string>{
                {"PNG", "image/png"}, {"emf", "image/x-emf"}, {"xml", "application/xml"}}));
}

TEST(ContentTypesOverlayTest, HostilePartsAreTypedErrors) {
  try {
    ContentTypesOverlay::fromText("<!DOCTYPE Types [<!ENTITY a \"aaaa\">]><Types>" + ovr("/x", "&a;") + "</Types>");
    // Without this line a call that returns normally would let the test pass.
    ADD_FAILURE() << "DTD accepted";
  } catch (const XMLHardeningError& e) {
    EXPECT_EQ(e, XMLHardeningError::dtdNotAllowed("[Content_Types].xml"));
  }
  // An unclosed root, an attribute value whose quote never ends, and text with no markup must give
  // the same error case.
  for (const std::string text : {"<Types>", "<Types><Override PartName=\"/a/></Types>", "garbage"}) {
    try {
      ContentTypesOverlay::fromText(text);
      ADD_FAILURE() << text;
    } catch (const WordError& e) {
      EXPECT_EQ(e.errorCase(), WordError::Case::parseError) << text;
    }
  }
}

}  // namespace content_types_overlay_test
}  // namespace tessaro
