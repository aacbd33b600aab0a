/*
 * Checks how headers, footers, notes, comments and images become package parts: the path each is
 * written to, its text or bytes, and the relationships part beside it. Expected values are whole
 * strings, so a change in attribute order, spacing or escaping fails a test. The relationship
 * tests share one sample collection and its expected text, which have to be changed together. The
 * last test covers images, whose file names are joined to a folder and can be refused.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tessaro/opc/RelationshipsPath.h"
#include "tessaro/writer/StoryParts.h"

namespace tessaro {
namespace story_parts_test {

using namespace StoryParts;

const std::string kRelsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// One internal and one external target, so both forms of the element are covered. The "&" in the
// link shows whether targets are escaped.
RelationshipsCollection imageAndLink() {
  RelationshipsCollection relationships;
  relationships.relationships = {
      Relationship::make("rId1", RelationshipType::image, "media/image1.png"),
      Relationship::make("rId2", RelationshipType::hyperlink, "http://x/?a=1&b=2", "External"),
  };
  // A relationship without its raw type text gets the standard URI.
  relationships.relationships[0].rawType.clear();
  return relationships;
}

// Built from kRelsHead, so it must stay below it: constants in one file are initialised in the
// order they are defined. Only the external link carries TargetMode, and its "&" is written as
// "&amp;".
const std::string kImageAndLinkRels =
    kRelsHead +
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\""
    " Target=\"media/image1.png\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\""
    " Target=\"http://x/?a=1&amp;b=2\" TargetMode=\"External\"/></Relationships>";

TEST(StoryPartsTest, RelationshipsPartLiesInThePartsFolder) {
  // "_rels/" goes in after the last slash and ".rels" at the end, so a part in a subfolder keeps
  // that folder and "a.xml", with no folder, starts at "_rels/".
  EXPECT_EQ(relationshipsPathOf("word/header1.xml"), "word/_rels/header1.xml.rels");
  EXPECT_EQ(relationshipsPathOf("word/footnotes.xml"), "word/_rels/footnotes.xml.rels");
  EXPECT_EQ(relationshipsPathOf("word/sub/header2.xml"), "word/sub/_rels/header2.xml.rels");
  EXPECT_EQ(relationshipsPathOf("a.xml"), "_rels/a.xml.rels");
}

TEST(StoryPartsTest, RelationshipsText) {
  EXPECT_EQ(relationshipsXML(imageAndLink()), kImageAndLinkRels);
  RelationshipsCollection unknown;
  // An unknown type has no standard URI to fall back on, so its raw text "urn:kept" must come
  // through unchanged.
  unknown.relationships = {Relationship::make("rId9", RelationshipType::unknown, "x.bin", std::nullopt, "urn:kept")};
  EXPECT_EQ(relationshipsXML(unknown),
            kRelsHead + "<Relationship Id=\"rId9\" Type=\"urn:kept\" Target=\"x.bin\"/></Relationships>");
}

TEST(StoryPartsTest, HeaderAndFooterPartsByFileName) {
  Header header("rId7", {Paragraph("h")}, HeaderFooterType::default_, "header3.xml");
  header.relationships = imageAndLink();
  const PartWithRelationships headerOut = headerPart(header);
  EXPECT_EQ(headerOut.part.path, "word/header3.xml");
  EXPECT_EQ(headerOut.part.text, header.toXML());
  EXPECT_EQ(headerOut.relationshipsPath, "word/_rels/header3.xml.rels");
  EXPECT_EQ(headerOut.relationshipsText, kImageAndLinkRels);

  // No relationships: nothing to write, and a stale file there goes.
  const PartWithRelationships firstOut = headerPart(Header("rId8", {}, HeaderFooterType::first));
  // With no file name given, the name comes from the type: first gives "headerFirst.xml". Above,
  // "header3.xml" was given and is used as it stands.
  EXPECT_EQ(firstOut.part.path, "word/headerFirst.xml");
  EXPECT_EQ(firstOut.relationshipsPath, "word/_rels/headerFirst.xml.rels");
  EXPECT_FALSE(firstOut.relationshipsText);

  // An empty footer without a format is a centred page-number footer.
  const Footer footer("rId9", {}, HeaderFooterType::even);
  const PartWithRelationships footerOut = footerPart(footer);
  EXPECT_EQ(footerOut.part.path, "word/footerEven.xml");
  EXPECT_EQ(footerOut.part.text, footer.toXMLWithPageNumber(PageNumberFormat::simple(), Alignment::center));
}

TEST(StoryPartsTest, UnsafeSourceNameIsNeverJoinedToTheFolder) {
  // Whatever is printed to stderr while the bad names are set is swallowed, not checked.
  testing::internal::CaptureStderr();
  Header header("rId1", {}, HeaderFooterType::even, "../../evil.xml");
  Footer footer;
  footer.setOriginalFileName("/abs/footer.xml");
  testing::internal::GetCapturedStderr();
  // The bad name is dropped whole, not cut down to "evil.xml", and the relationships path follows
  // the replacement name.
  EXPECT_EQ(headerPart(header).part.path, "word/headerEven.xml");
  EXPECT_EQ(headerPart(header).relationshipsPath, "word/_rels/headerEven.xml.rels");
  EXPECT_EQ(footerPart(footer).part.path, "word/footer1.xml");
}

TEST(StoryPartsTest, NotesAndCommentsParts) {
  FootnotesCollection footnotes({Note(NoteKind::footnote, 1, "n", 0)}, {});
  footnotes.relationships = imageAndLink();
  const PartWithRelationships footnotesOut = footnotesPart(footnotes);
  EXPECT_EQ(footnotesOut.part, (PartText{"word/footnotes.xml", footnotes.toXML()}));
  EXPECT_EQ(footnotesOut.relationshipsPath, "word/_rels/footnotes.xml.rels");
  EXPECT_EQ(footnotesOut.relationshipsText, kImageAndLinkRels);

  // An empty collection still gives a part with its text; only the relationships text is absent.
  const PartWithRelationships endnotesOut = endnotesPart(EndnotesCollection());
  EXPECT_EQ(endnotesOut.part, (PartText{"word/endnotes.xml", EndnotesCollection().toXML()}));
  EXPECT_EQ(endnotesOut.relationshipsPath, "word/_rels/endnotes.xml.rels");
  EXPECT_FALSE(endnotesOut.relationshipsText);

  CommentsCollection comments;
  EXPECT_EQ(commentsPart(comments), (PartText{"word/comments.xml", comments.toXML()}));
}

TEST(StoryPartsTest, ImagePartsUnderMedia) {
  const std::vector<ImageReference> images = {
      {"rId1", "image1.png", "image/png", {1, 2}},
      {"rId2", "photo.jpg", "image/jpeg", {3}},
  };
  EXPECT_EQ(imageParts(images), (std::vector<PartBytes>{{"word/media/image1.png", {1, 2}},
                                                        {"word/media/photo.jpg", {3}}}));
  // Over a package as read, only what was changed.
  EXPECT_EQ(newImageParts(images, {"word/media/photo.jpg", "word/document.xml"}),
            (std::vector<PartBytes>{{"word/media/photo.jpg", {3}}}));
  // Images are picked by their full part path, so an empty set selects none of the two.
  EXPECT_TRUE(newImageParts(images, {}).empty());

  // A name that could leave word/media/ is refused, not joined.
  for (const std::string name : {"../x.png", "a/b.png", "..", "/x.png", ""}) {
    const std::vector<ImageReference> bad = {{"rId3", name, "image/png", {}}};
    EXPECT_THROW(imageParts(bad), ImageError) << name;
    // The set names the very path the image would get, so the image counts as changed and the
    // refusal is really reached.
    EXPECT_THROW(newImageParts(bad, {"word/media/" + name}), ImageError) << name;
  }
}

}  // namespace story_parts_test
}  // namespace tessaro
