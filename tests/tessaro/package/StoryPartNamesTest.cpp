#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/StoryPartNames.h"

namespace tessaro {
namespace {

StoryPartRef part(const std::string& id, HeaderFooterType type, std::optional<std::string> name = std::nullopt) {
  return {id, type, std::move(name)};
}

TEST(StoryPartNamesTest, HeaderFooterTypeRawValues) {
  for (auto [type, raw] : {std::pair{HeaderFooterType::default_, "default"}, std::pair{HeaderFooterType::first, "first"},
                           std::pair{HeaderFooterType::even, "even"}}) {
    EXPECT_EQ(rawValue(type), raw);
    EXPECT_EQ(headerFooterTypeFromRawValue(raw), type);
  }
  EXPECT_EQ(headerFooterTypeFromRawValue("Default"), std::nullopt);
  EXPECT_EQ(headerFooterTypeFromRawValue(""), std::nullopt);
}

TEST(StoryPartNamesTest, NextRelationshipIdIsAboveEverythingReadReservedOrHeld) {
  PackageContents empty;
  EXPECT_EQ(nextRelationshipId(empty, std::nullopt), "rId4");
  PackageContents numbered;
  numbered.hasNumbering = true;
  EXPECT_EQ(nextRelationshipId(numbered, std::nullopt), "rId5");

  std::string rels = "<Relationships>";
  for (int i = 1; i <= 12; ++i) rels += "<Relationship Id=\"rId" + std::to_string(i) + "\"/>";
  rels += "</Relationships>";
  PackageContents model;
  model.headers = {part("rId9", HeaderFooterType::default_)};
  EXPECT_EQ(nextRelationshipId(model, rels), "rId13");
  EXPECT_EQ(nextRelationshipId(model, "<Relationship Id=\"rId3\"/><Relationship Id=\"rId1000\"/>"), "rId1001");

  PackageContents mixed;
  mixed.headers = {part("hdr99", HeaderFooterType::default_)};
  mixed.images = {{"rId20", "a.png", "image/png"}};
  mixed.hyperlinks = {{"rId31", "https://x.test"}};
  EXPECT_EQ(nextRelationshipId(mixed, std::nullopt), "rId32");
  // Asking twice without adding anything gives the same id.
  EXPECT_EQ(nextRelationshipId(mixed, std::nullopt), "rId32");

  PackageContents atLimit;
  atLimit.images = {{"rId9223372036854775807", "a.png", "image/png"}};
  EXPECT_THROW(nextRelationshipId(atLimit, std::nullopt), WordError);
}

TEST(StoryPartNamesTest, NewFileNamesAvoidEveryHeaderAndFooterPart) {
  PackageContents c;
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header1.xml");
  EXPECT_EQ(allocateFooterFileName(HeaderFooterType::even, c), "footerEven1.xml");
  c.headers = {part("rId4", HeaderFooterType::default_), part("rId5", HeaderFooterType::first)};
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header2.xml");
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::first, c), "headerFirst1.xml");
  // Part names differing only in case are the same part; a footer may hold a header's name.
  c.headers.push_back(part("rId6", HeaderFooterType::default_, "HEADER2.xml"));
  c.footers = {part("rId7", HeaderFooterType::default_, "header3.xml")};
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header4.xml");
}

TEST(StoryPartNamesTest, CollisionsAreReportedAndRepaired) {
  PackageContents c;
  c.headers = {part("rId4", HeaderFooterType::default_), part("rId5", HeaderFooterType::default_)};
  c.footers = {part("rId6", HeaderFooterType::default_, "footer1.xml"), part("rId7", HeaderFooterType::default_),
               part("rId8", HeaderFooterType::default_, "footer1.xml")};
  EXPECT_EQ(storyFileNameCollisions(c), (std::vector<StoryFileNameCollision>{
                                                {"header", "header1.xml", {0, 1}},
                                                {"footer", "footer1.xml", {0, 1, 2}},
                                            }));
  const auto repair = repairStoryFileNames(c);
  EXPECT_EQ(repair.renames, (std::vector<StoryFileNameRename>{
                                {"header", 1, "header2.xml"},
                                {"footer", 1, "footer2.xml"},
                                {"footer", 2, "footer3.xml"},
                            }));
  EXPECT_EQ(repair.modifiedParts,
            (std::vector<std::string>{"word/header2.xml", "word/footer2.xml", "word/footer3.xml",
                                      "word/_rels/document.xml.rels", "[Content_Types].xml"}));
  applyStoryFileNameRepair(c, repair);
  EXPECT_TRUE(storyFileNameCollisions(c).empty());
  EXPECT_EQ(c.headers[1].id, "rId5");
  EXPECT_EQ(c.headers[1].type, HeaderFooterType::default_);

  // Nothing shared: nothing renamed, nothing marked.
  EXPECT_TRUE(repairStoryFileNames(c).renames.empty());
  EXPECT_TRUE(repairStoryFileNames(c).modifiedParts.empty());
}

TEST(StoryPartNamesTest, AFooterOnAHeadersPartOrACaseVariantIsACollision) {
  PackageContents c;
  c.headers = {part("rId4", HeaderFooterType::default_), part("rId5", HeaderFooterType::even, "Header1.XML")};
  c.footers = {part("rId6", HeaderFooterType::first, "header1.xml")};
  EXPECT_EQ(storyFileNameCollisions(c), (std::vector<StoryFileNameCollision>{
                                                {"header", "header1.xml", {0, 1}},
                                                {"footer", "header1.xml", {0}},
                                            }));
  const auto repair = repairStoryFileNames(c);
  EXPECT_EQ(repair.renames, (std::vector<StoryFileNameRename>{
                                {"header", 1, "headerEven1.xml"},
                                {"footer", 0, "footerFirst1.xml"},
                            }));
  applyStoryFileNameRepair(c, repair);
  EXPECT_TRUE(storyFileNameCollisions(c).empty());
}

TEST(StoryPartNamesTest, OverAPackageOnlyOwnersKeepTheirPartsAndNewNamesAvoidEveryPart) {
  PackageContents c;
  // A header made in memory listed before the header read from header1.xml,
  // and a footer whose name is a part of the package it does not own.
  c.headers = {{"rId20", HeaderFooterType::default_, std::nullopt}, {"rId8", HeaderFooterType::default_, "header1.xml"}};
  c.footers = {{"rId21", HeaderFooterType::default_, "footer1.xml"}};
  PackagePartNames package;
  package.partPaths = {"word/header1.xml", "word/Header2.xml", "word/footer1.xml", "word/document.xml"};
  package.ownerIds = {{"word/header1.xml", "rId8"}, {"word/footer1.xml", "rId9"}};

  const StoryFileNameRepair repair = repairStoryFileNames(c, package);
  EXPECT_EQ(repair.renames, (std::vector<StoryFileNameRename>{{"header", 0, "header3.xml"},
                                                                  {"footer", 0, "footer2.xml"}}));
  EXPECT_EQ(repair.modifiedParts, (std::vector<std::string>{"word/header3.xml", "word/footer2.xml",
                                                            "word/_rels/document.xml.rels", "[Content_Types].xml"}));
  // An owner alone changes nothing.
  PackageContents owned;
  owned.headers = {{"rId8", HeaderFooterType::default_, "header1.xml"}};
  EXPECT_TRUE(repairStoryFileNames(owned, package).renames.empty());
}

}  // namespace
}  // namespace tessaro
