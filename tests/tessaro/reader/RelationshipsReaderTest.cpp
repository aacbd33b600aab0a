/*
 * Tests reading relationships parts, first from raw bytes and then by part name out of a package
 * held in memory. The raw form fixes which entries are kept and how their values come out, and
 * which input is refused. The package form adds the name lookup, the result for an absent part,
 * and the part name carried by errors.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/reader/RelationshipsReader.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro::reader {
namespace relationships_reader_test {

// Prefix of the relationship type URIs; a test appends the last segment, such as "styles".
const std::string kNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Only the opening tag: the text built on it has to add its own closing tag to be well formed.
const std::string kRoot = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

TEST(RelationshipsReaderTest, ReadsEveryCompleteEntryInOrder) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + kRoot +
      "<Relationship Id=\"rId3\" Type=\"" + kNS + "styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml\" "
      "Target=\"../customXml/item1.xml\"/>"
      "<Relationship Id=\"rId9\" Type=\"" + kNS + "hyperlink\" Target=\"https://x.test/?a=1&amp;b=2\" "
      "TargetMode=\"External\"/>"
      "<Relationship Id=\"rId4\" Type=\"" + kNS + "image\"/>"                         // no Target
      "<Relationship Type=\"" + kNS + "image\" Target=\"media/a.png\"/>"              // no Id
      "<Relationship Id=\"rId99999999999999999999\" Type=\"" + kNS + "header\" Target=\"header&#1;1.xml\"/>"
      "</Relationships>";
  const auto rels = parseRelationshipsBytes(text, "word/_rels/document.xml.rels");
  // Four of the six entries survive, as those without a Target or an Id are skipped. An
  // unrecognised type becomes unknown but keeps its full URI, the oversized id stays intact
  // because ids are strings, and the control character in "header&#1;1.xml" is dropped to give
  // "header1.xml".
  EXPECT_EQ(rels.relationships,
            (std::vector<Relationship>{
                Relationship::make("rId3", RelationshipType::styles, "styles.xml"),
                Relationship::make("rId1", RelationshipType::unknown, "../customXml/item1.xml", std::nullopt,
                                   kNS + "customXml"),
                Relationship::make("rId9", RelationshipType::hyperlink, "https://x.test/?a=1&b=2", "External"),
                Relationship::make("rId99999999999999999999", RelationshipType::header, "header1.xml"),
            }));
}

TEST(RelationshipsReaderTest, RefusesHostileOrMalformedParts) {
  // Caught by hand because the message is checked too; ADD_FAILURE covers the path where nothing
  // is thrown.
  try {
    parseRelationshipsBytes("<!DOCTYPE x [<!ENTITY a SYSTEM \"file:///etc/passwd\">]>" + kRoot + "</Relationships>",
                           "word/_rels/header2.xml.rels");
    ADD_FAILURE() << "DTD accepted";
  } catch (const XMLHardeningError& e) {
    EXPECT_STREQ(e.what(), "DTD declarations are not permitted in OOXML input (part: word/_rels/header2.xml.rels).");
  }
  // In turn: an unfinished tag, an unquoted attribute value, bytes that are not XML text, and two
  // root elements.
  for (const std::string text : {"<Relationships", "<Relationships><Relationship Id=rId1/></Relationships>",
                                 "\xFF\xFE<", "<a/><b/>"}) {
    EXPECT_THROW(parseRelationshipsBytes(text, "word/_rels/document.xml.rels"), WordError) << text;
  }
}

// Relationships parts of a package in memory: found by part name without
// regard to ASCII case, and named by the name asked for in errors.
TEST(RelationshipsPartTest, ReadsAPartOfAPackageAndNamesItInErrors) {
  const std::string styles =
      kRoot + "<Relationship Id=\"rId1\" Type=\"" + kNS + "styles\" Target=\"styles.xml\"/></Relationships>";
  // The first name differs from the one asked for only in case. The second part is also left
  // unclosed, yet the DTD error is the one expected.
  const PackageArchive package = PackageArchive::fromBytes(ZipHelper::pack(
      nullptr, {{"word/_rels/Document.xml.RELS", styles}, {"word/_rels/header1.xml.rels", "<!Doctype x>" + kRoot}}));
  EXPECT_EQ(parseRelationshipsPart(package, "word/_rels/document.xml.rels").relationships,
            (std::vector<Relationship>{Relationship::make("rId1", RelationshipType::styles, "styles.xml")}));
  // An absent part is not an error; it reads as an empty collection.
  EXPECT_TRUE(parseRelationshipsPart(package, "word/_rels/footer1.xml.rels").relationships.empty());
  try {
    parseRelationshipsPart(package, "word/_rels/header1.xml.rels");
    ADD_FAILURE() << "DTD accepted";
  } catch (const XMLHardeningError& e) {
    EXPECT_EQ(e, XMLHardeningError::dtdNotAllowed("word/_rels/header1.xml.rels"));
  }
}

}  // namespace relationships_reader_test
}  // namespace tessaro::reader
