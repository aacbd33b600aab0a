/*
 * Checks how the main document's relationships are built, either from nothing for a new package or
 * over the part as read. In both cases the model's contents give the relationships, and the result
 * holds the XML, the list written and the entries dropped. hasNewTypedRelationships answers
 * beforehand whether the part as read still fits the model. Since document content refers to
 * relationships by id, most tests turn on ids: which are kept, which are handed out anew, and what
 * happens when two collide. wordContents() and kWordRels describe the same package and serve as
 * the unchanged baseline.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/package/DocumentRelationships.h"
#include "tessaro/support/PrintDescriptors.h"

namespace tessaro {
namespace document_relationships_test {

const std::string kNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kRoot = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// One entry in the layout of a new package, on its own indented line. The target goes in as it
// stands, so text with an ampersand or a quote would have to be escaped by the caller.
std::string scratchLine(const std::string& id, const std::string& type, const std::string& target) {
  return "\n    <Relationship Id=\"" + id + "\" Type=\"" + kNS + type + "\" Target=\"" + target + "\"/>";
}

// A type beginning with "http" is taken as a full URI, and any other gets kNS in front. The
// extended comments relationship needs the first form, as it lives in another namespace. Targets
// are given unescaped, the way descriptors hold them.
RelationshipDescriptor d(const std::string& id, const std::string& type, const std::string& target,
                         std::optional<std::string> mode = std::nullopt) {
  return {id, (type.starts_with("http") ? "" : kNS) + type, target, std::move(mode)};
}

// Relationships as Word writes them: custom XML at rId1 and web settings at
// rId3, where a new package would put styles and the font table.
const std::string kWordRels =
    kDecl + kRoot +
    "<Relationship Id=\"rId8\" Type=\"" + kNS + "image\" Target=\"media/image1.png\"/>"
    "<Relationship Id=\"rId3\" Type=\"" + kNS + "webSettings\" Target=\"webSettings.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"" + kNS + "endnotes\" Target=\"endnotes.xml\"/>"
    "<Relationship Id=\"rId12\" Type=\"" + kNS + "theme\" Target=\"theme/theme1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" + kNS + "numbering\" Target=\"numbering.xml\"/>"
    "<Relationship Id=\"rId1\" Type=\"" + kNS + "customXml\" Target=\"../customXml/item1.xml\"/>"
    "<Relationship Id=\"rId6\" Type=\"" + kNS + "footnotes\" Target=\"footnotes.xml\"/>"
    "<Relationship Id=\"rId11\" Type=\"" + kNS + "fontTable\" Target=\"fontTable.xml\"/>"
    "<Relationship Id=\"rId5\" Type=\"" + kNS + "settings\" Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId10\" Type=\"" + kNS + "header\" Target=\"header1.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"" + kNS + "styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"" + kNS + "hyperlink\" Target=\"https://example.com/?a=1&amp;b=2\" "
    "TargetMode=\"External\"/>"
    "</Relationships>";

// Ids, file names and the link target agree with kWordRels, apart from the ampersand, which is
// escaped there and plain here. The theme, web settings and custom XML have no place in the model
// and are deliberately not represented. A change on one side needs the same change on the other,
// or the baseline stops being unchanged.
PackageContents wordContents() {
  PackageContents c;
  c.hasNumbering = true;
  c.headers = {{"rId10", HeaderFooterType::default_, "header1.xml"}};
  c.images = {{"rId8", "image1.png", "image/png"}};
  c.hyperlinks = {{"rId9", "https://example.com/?a=1&b=2"}};
  c.hasFootnotes = true;
  c.hasEndnotes = true;
  return c;
}

// Keeps the order in which the entries were written, so a comparison checks numbering and order
// together.
std::vector<std::string> idsOf(const std::vector<RelationshipDescriptor>& rels) {
  std::vector<std::string> out;
  for (const auto& r : rels) out.push_back(r.id);
  return out;
}

TEST(DocumentRelationshipsTest, PackageRelationshipsAreTheFixedText) {
  // The core properties type belongs to the package namespace and not to kNS, so it is spelled out
  // in full.
  EXPECT_EQ(packageRelationshipsXML(),
            kDecl + kRoot +
                "\n    <Relationship Id=\"rId1\" Type=\"" + kNS + "officeDocument\" Target=\"word/document.xml\"/>"
                "\n    <Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                "\n    <Relationship Id=\"rId3\" Type=\"" + kNS + "extended-properties\" Target=\"docProps/app.xml\"/>"
                "\n</Relationships>");
}

TEST(DocumentRelationshipsTest, ANewPackageNumbersThePartsAfterStylesSettingsAndFontTable) {
  PackageContents c;
  c.hasComments = true;
  c.hasFootnotes = true;
  // nullopt stands for a package that has no relationships part as read. Styles, settings and the
  // font table then take rId1 to rId3, and numbering goes on from rId4.
  const auto part = buildDocumentRelationships(c, std::nullopt);
  EXPECT_EQ(part.xml, kDecl + kRoot + scratchLine("rId1", "styles", "styles.xml") +
                          scratchLine("rId2", "settings", "settings.xml") +
                          scratchLine("rId3", "fontTable", "fontTable.xml") +
                          scratchLine("rId4", "comments", "comments.xml") +
                          scratchLine("rId5", "footnotes", "footnotes.xml") + "\n</Relationships>");
  // Numbering is placed before comments and footnotes, so it takes rId4 and pushes them up to rId5
  // and rId6.
  c.hasNumbering = true;
  EXPECT_EQ(idsOf(buildDocumentRelationships(c, std::nullopt).written),
            (std::vector<std::string>{"rId1", "rId2", "rId3", "rId4", "rId5", "rId6"}));
  EXPECT_EQ(buildDocumentRelationships(c, std::nullopt).written[3], d("rId4", "numbering", "numbering.xml"));
  // A preserved package whose part is missing gets the same form.
  EXPECT_EQ(buildDocumentRelationships(c, std::string()).xml, buildDocumentRelationships(c, std::nullopt).xml);
}

TEST(DocumentRelationshipsTest, TypedRelationshipsFollowTheModelInOrder) {
  PackageContents c;
  // The model's objects bring their own ids, rId4 to rId8 in this test. Comments, extended
  // comments and endnotes have none, so they continue after the highest one, at rId9, rId10 and
  // rId11.
  c.headers = {{"rId4", HeaderFooterType::default_}, {"rId5", HeaderFooterType::first, "header7.xml"}};
  c.footers = {{"rId6", HeaderFooterType::even}};
  c.images = {{"rId7", "image1.png", "image/png"}};
  // The ampersand and the quotes show where escaping takes place: the descriptor keeps them plain,
  // and the XML further down has them escaped.
  c.hyperlinks = {{"rId8", "https://x.test/?a&b=\"1\""}};
  c.hasComments = true;
  c.hasExtendedComments = true;
  c.hasEndnotes = true;
  const auto part = buildDocumentRelationships(c, std::nullopt);
  // The order is that of the model's groups: headers, footers, images, links, then the comment and
  // note parts. A file name that was given is used, as with header7.xml; otherwise the kind
  // decides, as with footerEven.xml.
  EXPECT_EQ(part.written, (std::vector<RelationshipDescriptor>{
                              d("rId1", "styles", "styles.xml"),
                              d("rId2", "settings", "settings.xml"),
                              d("rId3", "fontTable", "fontTable.xml"),
                              d("rId4", "header", "header1.xml"),
                              d("rId5", "header", "header7.xml"),
                              d("rId6", "footer", "footerEven.xml"),
                              d("rId7", "image", "media/image1.png"),
                              d("rId8", "hyperlink", "https://x.test/?a&b=\"1\"", "External"),
                              d("rId9", "comments", "comments.xml"),
                              d("rId10", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                                "commentsExtended.xml"),
                              d("rId11", "endnotes", "endnotes.xml"),
                          }));
  EXPECT_NE(part.xml.find("\n    <Relationship Id=\"rId8\" Type=\"" + kNS +
                          "hyperlink\" Target=\"https://x.test/?a&amp;b=&quot;1&quot;\" TargetMode=\"External\"/>"),
            std::string::npos);
}

TEST(DocumentRelationshipsTest, RewritingWordsRelationshipsKeepsEveryIdAndEveryPart) {
  const auto part = buildDocumentRelationships(wordContents(), kWordRels);
  // The yardstick is the same text parsed and serialized with no model involved, so any entry that
  // the model moved, renumbered or left out would show up.
  EXPECT_EQ(part.xml, RelationshipsOverlay::serialize(RelationshipsOverlay::parseRels(kWordRels)));
  EXPECT_TRUE(part.dropped.empty());
  EXPECT_FALSE(hasNewTypedRelationships(wordContents(), kWordRels));
  // Styles, settings and the font table are there under Word's ids.
  EXPECT_NE(part.xml.find("Id=\"rId4\" Type=\"" + kNS + "styles\""), std::string::npos);
  EXPECT_NE(part.xml.find("Id=\"rId5\" Type=\"" + kNS + "settings\""), std::string::npos);
  EXPECT_NE(part.xml.find("Id=\"rId11\" Type=\"" + kNS + "fontTable\""), std::string::npos);
  // The ampersand must come out escaped once. A value escaped again without being decoded first
  // would read &amp;amp; and fail here.
  EXPECT_NE(part.xml.find("Target=\"https://example.com/?a=1&amp;b=2\""), std::string::npos);
}

TEST(DocumentRelationshipsTest, ANewRelationshipGetsAFreshIdThatStaysAtTheNextRewrite) {
  auto contents = wordContents();
  contents.hasComments = true;
  EXPECT_TRUE(hasNewTypedRelationships(contents, kWordRels));
  const auto first = buildDocumentRelationships(contents, kWordRels);
  // kWordRels holds twelve entries, rId1 to rId12 in mixed order. The new one goes at the end with
  // the next number, rId13.
  ASSERT_EQ(first.written.size(), 13u);
  EXPECT_EQ(first.written.back(), d("rId13", "comments", "comments.xml"));
  // Over the part just written nothing is new and nothing moves.
  EXPECT_FALSE(hasNewTypedRelationships(contents, first.xml));
  // Writing over the part just written gives identical text. Otherwise ids would drift from save
  // to save while the document still referred to the old ones.
  EXPECT_EQ(buildDocumentRelationships(contents, first.xml).xml, first.xml);

  // A styles part that Word's relationships lack is added under a fresh id,
  // never under an id a carried-over entry holds.
  const std::string noStyles = kDecl + kRoot + "<Relationship Id=\"rId1\" Type=\"" + kNS +
                               "customXml\" Target=\"../customXml/item1.xml\"/></Relationships>";
  // A default PackageContents has styles, settings and a font table, and none of them is in the
  // part as read. New numbers begin at rId4 although rId2 and rId3 are free, so the three get rId4
  // to rId6.
  const auto added = buildDocumentRelationships(PackageContents{}, noStyles);
  EXPECT_EQ(idsOf(added.written), (std::vector<std::string>{"rId1", "rId4", "rId5", "rId6"}));
  EXPECT_EQ(added.written[1], d("rId4", "styles", "styles.xml"));
}

TEST(DocumentRelationshipsTest, DeletedObjectsLoseTheirRelationshipsUnlessStillReferenced) {
  auto contents = wordContents();
  contents.headers.clear();
  contents.images.clear();
  contents.hasEndnotes = false;
  // Nothing was added here, so removal alone is enough to make the answer true.
  EXPECT_TRUE(hasNewTypedRelationships(contents, kWordRels));
  auto part = buildDocumentRelationships(contents, kWordRels);
  // Dropped entries are listed in the order of the part as read, which is why the image comes
  // before the endnotes and the header last.
  EXPECT_EQ(part.dropped, (std::vector<RelationshipDescriptor>{
                              d("rId8", "image", "media/image1.png"),
                              d("rId7", "endnotes", "endnotes.xml"),
                              d("rId10", "header", "header1.xml"),
                          }));
  EXPECT_EQ(part.xml.find("rId8"), std::string::npos);
  // Targets are relative to the main document's folder, so media/image1.png becomes
  // /word/media/image1.png. This gives part names in the form the content types use.
  EXPECT_EQ(partNamesOf(part.dropped, typedManagedRelationshipTypes()),
            (std::set<std::string>{"/word/endnotes.xml", "/word/header1.xml", "/word/media/image1.png"}));

  // A drawing kept as XML still names the picture: its relationship stays.
  contents.referencedRelationshipIds = {"rId8"};
  part = buildDocumentRelationships(contents, kWordRels);
  EXPECT_NE(part.xml.find("<Relationship Id=\"rId8\" Type=\"" + kNS + "image\" Target=\"media/image1.png\"/>"),
            std::string::npos);
  // The endnotes and the header remain dropped. The reference protects the one id it names and
  // nothing else.
  EXPECT_EQ(part.dropped.size(), 2u);
}

TEST(DocumentRelationshipsTest, EveryWrittenIdIsUnique) {
  // Model ids that collide with each other or with a fixed id of a new package.
  PackageContents c;
  // The header and the footer both claim rId2, which is also the number settings would have in a
  // new package.
  c.headers = {{"rId2", HeaderFooterType::default_}};
  c.footers = {{"rId2", HeaderFooterType::default_}};
  c.hasComments = true;
  const auto scratch = buildDocumentRelationships(c, std::nullopt);
  // The model's id takes precedence over the fixed numbering: the header keeps rId2 and settings
  // moves to rId4. The footer repeating rId2 is not written, and comments follow at rId5.
  EXPECT_EQ(scratch.written, (std::vector<RelationshipDescriptor>{
                                 d("rId1", "styles", "styles.xml"),
                                 d("rId4", "settings", "settings.xml"),
                                 d("rId3", "fontTable", "fontTable.xml"),
                                 d("rId2", "header", "header1.xml"),
                                 d("rId5", "comments", "comments.xml"),
                             }));
  // Over a part as read: a model id that an unmanaged entry holds.
  PackageContents overWord = wordContents();
  // In kWordRels the theme holds rId12, and the model knows nothing of the theme.
  overWord.hyperlinks.push_back({"rId12", "https://other.test"});
  const auto merged = buildDocumentRelationships(overWord, kWordRels).written;
  std::set<std::string> unique;
  // insert reports false in second when the id is already in the set, so a repeated id fails here
  // by name.
  for (const auto& r : merged) EXPECT_TRUE(unique.insert(r.id).second) << r.id;
  // The entry as read keeps the contested id: rId12 still leads to the theme and not to the new
  // link.
  EXPECT_NE(std::find(merged.begin(), merged.end(), d("rId12", "theme", "theme/theme1.xml")), merged.end());
}

TEST(DocumentRelationshipsTest, ChangedOrMissingModelRelationshipsNeedARewrite) {
  auto renamed = wordContents();
  // The id stays rId10 and just the target differs, so the comparison has to look beyond ids.
  renamed.headers[0].originalFileName = "header2.xml";
  auto newLink = wordContents();
  newLink.hyperlinks.push_back({"rId13", "https://new.test"});
  auto newComments = wordContents();
  newComments.hasComments = true;
  // Malformed text answers true here, while building over malformed text throws. The question only
  // says that the part cannot stay as it is.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"renamed header", hasNewTypedRelationships(renamed, kWordRels)},
      {"new hyperlink", hasNewTypedRelationships(newLink, kWordRels)},
      {"new comments", hasNewTypedRelationships(newComments, kWordRels)},
      {"missing part", hasNewTypedRelationships(wordContents(), std::nullopt)},
      {"empty part", hasNewTypedRelationships(wordContents(), std::string())},
      {"malformed part", hasNewTypedRelationships(wordContents(), std::string("<Relationships>"))},
  };
  for (const auto& [what, answer] : cases) EXPECT_TRUE(answer) << what;
  // A package without a font table relationship is not rewritten for that alone.
  std::string noFontTable = kWordRels;
  const std::string fontTable = "<Relationship Id=\"rId11\" Type=\"" + kNS + "fontTable\" Target=\"fontTable.xml\"/>";
  // erase throws if find returns npos, so the test cannot go on with the entry still in place.
  noFontTable.erase(noFontTable.find(fontTable), fontTable.size());
  // The model still has its font table flag set. Its absence does not cause a rewrite, though a
  // rewrite made for another reason adds the relationship, as the package without styles shows
  // above.
  EXPECT_FALSE(hasNewTypedRelationships(wordContents(), noFontTable));
}

TEST(DocumentRelationshipsTest, AHostilePartAsReadIsRefusedNotReplaced) {
  const std::string dtd = "<!DOCTYPE Relationships [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + kRoot +
                          "<Relationship Id=\"rId1\" Type=\"&e;\" Target=\"x\"/></Relationships>";
  // Falling back to the new-package form would silently lose the entries as read, so the refusal
  // has to reach the caller.
  EXPECT_THROW(buildDocumentRelationships(wordContents(), dtd), XMLHardeningError);
  EXPECT_THROW(buildDocumentRelationships(wordContents(), std::string("<Relationships><x></Relationships>")),
               WordError);
  // Huge id numbers are plain text: kept, and never the source of a new number.
  const std::string huge = kDecl + kRoot + "<Relationship Id=\"rId99999999999999999999\" Type=\"" + kNS +
                           "theme\" Target=\"theme/theme1.xml\"/></Relationships>";
  PackageContents c;
  c.hasComments = true;
  const auto part = buildDocumentRelationships(c, huge);
  // The twenty-digit number does not fit in 64 bits, so it is ignored when the highest number is
  // sought. Styles, settings, the font table and comments therefore get rId4 to rId7, and the odd
  // id is carried over unchanged.
  EXPECT_EQ(idsOf(part.written), (std::vector<std::string>{"rId99999999999999999999", "rId4", "rId5", "rId6", "rId7"}));
  // At the 64-bit limit no new id can be made: an error, not a wrap.
  const std::string limit = kDecl + kRoot + "<Relationship Id=\"rId9223372036854775807\" Type=\"" + kNS +
                            "theme\" Target=\"theme/theme1.xml\"/></Relationships>";
  // This number is the largest signed 64-bit value. Unlike the longer one above it does fit, so it
  // counts as the highest in use and leaves no next number.
  EXPECT_THROW(buildDocumentRelationships(c, limit), WordError);
  // Asking does not hand out an id, so the question is answered normally and the error arises only
  // when the part is built.
  EXPECT_TRUE(hasNewTypedRelationships(c, limit));
}

TEST(DocumentRelationshipsTest, StrictTypesAndImageTargetsAsReadAreKept) {
  // The strict variant of the format names the same relationships under another base URI.
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  const std::string asRead =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId3\" Type=\"" + strict + "settings\" Target=\"settings.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" + strict + "styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"rId5\" Type=\"" + strict + "fontTable\" Target=\"fontTable.xml\"/>"
      "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"/media/pic.png\"/></Relationships>";
  PackageContents c;
  c.images = {{"rId7", "pic.png", "image/png"}};
  // Were the strict types not recognized, styles, settings and the font table would count as
  // missing. The image is accepted by its id and file name although its target is an absolute path
  // outside the usual media folder.
  EXPECT_FALSE(hasNewTypedRelationships(c, asRead));
  const auto part = buildDocumentRelationships(c, asRead);
  // Entries come back exactly as read, in their own order and with their strict types. Nothing is
  // rewritten to the forms a new package would use.
  EXPECT_EQ(part.written, RelationshipsOverlay::parseRels(asRead));
  EXPECT_TRUE(part.dropped.empty());
}

TEST(DocumentRelationshipsTest, APackageWithoutPartsOrRelationshipsNeedsNone) {
  PackageContents c;
  c.hasStyles = c.hasSettings = c.hasFontTable = false;
  // A missing part is a reason to write one only if the contents need a relationship. With all
  // three defaults off nothing does, and turning styles back on is enough to change the answer.
  EXPECT_FALSE(hasNewTypedRelationships(c, std::nullopt));
  c.hasStyles = true;
  EXPECT_TRUE(hasNewTypedRelationships(c, std::nullopt));
}

}  // namespace document_relationships_test
}  // namespace tessaro
