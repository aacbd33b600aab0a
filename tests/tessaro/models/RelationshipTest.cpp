/*
 * Checks how relationship types map to their full namespace texts and back, how a relationship's
 * raw type is filled in, and how a collection is searched. The type tests build every expected
 * text from one shared prefix plus a short name. The collection test holds a repeated id on
 * purpose, so that filters which return every match can be told apart from a lookup that returns
 * one.
 */
#include <gtest/gtest.h>

#include "tessaro/models/Relationship.h"

namespace tessaro {
namespace relationship_test {

const std::string kNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

TEST(RelationshipTest, TypeTextsRoundTripExactly) {
  const std::vector<std::pair<RelationshipType, std::string>> named = {
      {RelationshipType::image, "image"},         {RelationshipType::hyperlink, "hyperlink"},
      {RelationshipType::styles, "styles"},       {RelationshipType::numbering, "numbering"},
      {RelationshipType::settings, "settings"},   {RelationshipType::header, "header"},
      {RelationshipType::footer, "footer"},       {RelationshipType::footnotes, "footnotes"},
      {RelationshipType::endnotes, "endnotes"},   {RelationshipType::comments, "comments"},
      {RelationshipType::theme, "theme"},         {RelationshipType::fontTable, "fontTable"},
      {RelationshipType::webSettings, "webSettings"},
  };
  // Both directions are checked for each pair, so a type added to only one of the two mappings
  // fails here.
  for (const auto& [type, name] : named) {
    EXPECT_EQ(rawValue(type), kNS + name);
    EXPECT_EQ(relationshipTypeFromRawValue(kNS + name), type);
  }
  EXPECT_EQ(rawValue(RelationshipType::unknown), "");
  // Near misses must not match: another letter case, a trailing slash, the name without its
  // prefix. The empty text gives unknown too, which fits unknown's own empty text above.
  for (const std::string& other : std::vector<std::string>{kNS + "Image", kNS + "image/", "", "image", kNS + "fonttable"}) {
    EXPECT_EQ(relationshipTypeFromRawValue(other), RelationshipType::unknown) << other;
  }
}

TEST(RelationshipTest, RawTypeDefaultsToTheTypeText) {
  EXPECT_EQ(Relationship::make("rId1", RelationshipType::styles, "styles.xml").rawType, kNS + "styles");
  EXPECT_EQ(Relationship::make("rId1", RelationshipType::unknown, "x").rawType, "");
  // A raw type passed in wins over the type's text, so a relationship of unknown type still keeps
  // "urn:custom".
  const auto custom = Relationship::make("rId2", RelationshipType::unknown, "c.xml", std::nullopt, "urn:custom");
  EXPECT_EQ(custom.rawType, "urn:custom");
  const auto link = Relationship::make("rId3", RelationshipType::hyperlink, "https://x", "External");
  EXPECT_EQ(link.targetMode, "External");
}

TEST(RelationshipTest, CollectionQueries) {
  RelationshipsCollection c;
  c.relationships = {
      Relationship::make("rId1", RelationshipType::hyperlink, "https://a", "External"),
      Relationship::make("rId2", RelationshipType::image, "media/a.png"),
      Relationship::make("rId3", RelationshipType::header, "header1.xml"),
      Relationship::make("rId2", RelationshipType::image, "media/b.png"),
  };
  const auto images = c.imageRelationships();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].target, "media/a.png");
  EXPECT_EQ(images[1].target, "media/b.png");
  EXPECT_EQ(c.hyperlinkRelationships().size(), 1u);
  // Two entries carry rId2; the lookup returns the earlier one, media/a.png, while the image
  // filter above returns both in list order. Ids are compared with their case, so "rid2" finds
  // nothing.
  EXPECT_EQ(c.get("rId2")->target, "media/a.png");
  EXPECT_EQ(c.get("rid2"), std::nullopt);
  EXPECT_EQ(RelationshipsCollection{}.get("rId1"), std::nullopt);
}

}  // namespace relationship_test
}  // namespace tessaro
