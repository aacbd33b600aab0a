/*
 * Checks how Strict OOXML names are matched with Transitional ones at three points: when a
 * relationships part is parsed, in the two lookup functions, and when a document's relationships
 * are built for writing. Reading gives a Strict type the same enum value as its Transitional twin
 * but keeps the raw spelling. Building takes the relationships as read, keeps their spellings and
 * gives a new one the Strict form when the package uses it.
 */
#include <gtest/gtest.h>

#include <string>

#include <map>

#include "tessaro/package/DocumentRelationships.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/reader/RelationshipsReader.h"

namespace tessaro {
namespace strict_names_test {

// Ids and array positions run in step: names[0], "header", becomes rId1 and comes back as
// relationships[0]. The checks index by position, so they also need the parser to keep document
// order.
TEST(StrictNamesTest, StrictRelationshipTypesReadAsTheirTransitionalTwins) {
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const char* names[] = {"header", "footer", "image", "hyperlink", "footnotes", "endnotes", "styles", "numbering"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + strict + names[i] + "\" Target=\"x\"/>";
  }
  // The Strict prefix with a last part that is no known type: the entry must still be read, giving
  // 9 relationships in all, and come out as unknown instead of being dropped.
  rels += "<Relationship Id=\"rId99\" Type=\"" + strict + "unheard\" Target=\"y\"/></Relationships>";
  const auto read = reader::parseRelationshipsBytes(rels, "word/_rels/document.xml.rels");
  ASSERT_EQ(read.relationships.size(), std::size(names) + 1);
  // Must stay in the same order as names, as the two are compared by index.
  const RelationshipType expected[] = {RelationshipType::header,    RelationshipType::footer,
                                       RelationshipType::image,     RelationshipType::hyperlink,
                                       RelationshipType::footnotes, RelationshipType::endnotes,
                                       RelationshipType::styles,    RelationshipType::numbering};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(read.relationships[i].type, expected[i]) << names[i];
    // The spelling as read is kept for writing back.
    EXPECT_EQ(read.relationships[i].rawType, strict + names[i]);
  }
  EXPECT_EQ(read.relationships.back().type, RelationshipType::unknown);
}

TEST(StrictNamesTest, TheTableWorksBothWays) {
  struct Case {
    const char* strict;
    const char* transitional;
  };
  // Swapping a prefix would not be enough for these pairs: extendedProperties becomes
  // extended-properties, and in the main namespace the year 2006 follows wordprocessingml instead
  // of officeDocument.
  const Case cases[] = {
      {"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties",
       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
      {"http://purl.oclc.org/ooxml/wordprocessingml/main", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
      {"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transitionalName(c.strict), c.transitional);
    EXPECT_EQ(strictName(c.transitional), std::optional<std::string_view>(c.strict));
    // A name that is already Transitional passes through unchanged, so either form can be handed
    // to transitionalName.
    EXPECT_EQ(transitionalName(c.transitional), c.transitional);
  }
  // The two directions differ on an unknown name: transitionalName hands it back as given,
  // strictName returns nullopt.
  EXPECT_EQ(transitionalName("http://purl.oclc.org/ooxml/unknown"), "http://purl.oclc.org/ooxml/unknown");
  EXPECT_EQ(strictName("urn:other"), std::nullopt);
}


TEST(StrictNamesTest, NewRelationshipsOfAStrictPackageAreSpelledStrict) {
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  const std::string transitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  struct Entry {
    const char* id;
    std::string type;
    const char* target;
  };
  const Entry read[] = {{"rId1", strict + "styles", "styles.xml"},
                        {"rId7", strict + "header", "header1.xml"},
                        {"rId8", transitional + "footer", "footer1.xml"}};
  std::string asRead = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& e : read) {
    asRead += std::string("<Relationship Id=\"") + e.id + "\" Type=\"" + e.type + "\" Target=\"" + e.target + "\"/>";
  }
  asRead += "</Relationships>";
  PackageContents contents;
  contents.hasSettings = false;
  contents.hasFontTable = false;
  // rId7 is in asRead and rId9 is not, so rId9 is the relationship that has to be newly spelled.
  // The one Transitional entry, rId8, must not tip that choice.
  contents.headers = {{"rId7", HeaderFooterType::default_, std::string("header1.xml")},
                      {"rId9", HeaderFooterType::first, std::string("header2.xml")}};
  contents.footers = {{"rId8", HeaderFooterType::default_, std::string("footer1.xml")}};
  const auto part = buildDocumentRelationships(contents, asRead);
  std::map<std::string, std::string> types;
  // Keyed by id, so the order of part.written does not matter. An id left out shows up as an empty
  // type and fails its check.
  for (const auto& r : part.written) types[r.id] = r.type;
  EXPECT_EQ(types["rId1"], strict + "styles");
  EXPECT_EQ(types["rId7"], strict + "header");
  EXPECT_EQ(types["rId9"], strict + "header");
  // One the package spelled Transitional stays as it was.
  EXPECT_EQ(types["rId8"], transitional + "footer");
}

}  // namespace strict_names_test
}  // namespace tessaro
