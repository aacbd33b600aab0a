/*
 * Checks how header and footer parts get file names that no two of them share. The allocate
 * functions pick a free name for a new part, storyFileNameCollisions lists the parts that share
 * one, and repairStoryFileNames plans renames that applyStoryFileNameRepair then carries out on
 * the contents. Given the part names of an existing package, the repair also avoids those and
 * respects which relationship id owns a part.
 */
#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/package/StoryPartNames.h"

namespace tessaro {
namespace story_part_names_test {

// Without a name the part goes by the one its type implies, such as header1.xml for a default
// header.
StoryPartRef part(const std::string& id, HeaderFooterType type, std::optional<std::string> name = std::nullopt) {
  return {id, type, std::move(name)};
}

TEST(StoryPartNamesTest, HeaderFooterTypeRawValues) {
  for (auto [type, raw] : {std::pair{HeaderFooterType::default_, "default"}, std::pair{HeaderFooterType::first, "first"},
                           std::pair{HeaderFooterType::even, "even"}}) {
    EXPECT_EQ(rawValue(type), raw);
    EXPECT_EQ(fromRawValue<HeaderFooterType>(raw), type);
  }
  // The lookup is exact, so another letter case or an empty string gives nullopt.
  EXPECT_EQ(fromRawValue<HeaderFooterType>("Default"), std::nullopt);
  EXPECT_EQ(fromRawValue<HeaderFooterType>(""), std::nullopt);
}

TEST(StoryPartNamesTest, NewFileNamesAvoidEveryHeaderAndFooterPart) {
  PackageContents c;
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header1.xml");
  EXPECT_EQ(allocateFooterFileName(HeaderFooterType::even, c), "footerEven1.xml");
  // Neither header has a name of its own, yet the default one occupies header1.xml, so the next is
  // header2.xml. The first-page header does not occupy headerFirst1.xml, which is still free.
  c.headers = {part("rId4", HeaderFooterType::default_), part("rId5", HeaderFooterType::first)};
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header2.xml");
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::first, c), "headerFirst1.xml");
  // Part names differing only in case are the same part; a footer may hold a header's name.
  c.headers.push_back(part("rId6", HeaderFooterType::default_, "HEADER2.xml"));
  c.footers = {part("rId7", HeaderFooterType::default_, "header3.xml")};
  // header1.xml is implied by rId4, the second name is held in capitals and the third by a footer,
  // so 4 is the first free number.
  EXPECT_EQ(allocateHeaderFileName(HeaderFooterType::default_, c), "header4.xml");
}

TEST(StoryPartNamesTest, CollisionsAreReportedAndRepaired) {
  PackageContents c;
  // Both headers imply header1.xml, and the unnamed footer below joins the two named footer1.xml.
  c.headers = {part("rId4", HeaderFooterType::default_), part("rId5", HeaderFooterType::default_)};
  c.footers = {part("rId6", HeaderFooterType::default_, "footer1.xml"), part("rId7", HeaderFooterType::default_),
               part("rId8", HeaderFooterType::default_, "footer1.xml")};
  EXPECT_EQ(storyFileNameCollisions(c), (std::vector<StoryFileNameCollision>{
                                                {"header", "header1.xml", {0, 1}},
                                                {"footer", "footer1.xml", {0, 1, 2}},
                                            }));
  // The first holder of a name keeps it and later ones move. Names given during the repair count
  // as taken too, so the third footer gets footer3.xml, not footer2.xml again.
  const auto repair = repairStoryFileNames(c);
  EXPECT_EQ(repair.renames, (std::vector<StoryFileNameRename>{
                                {"header", 1, "header2.xml"},
                                {"footer", 1, "footer2.xml"},
                                {"footer", 2, "footer3.xml"},
                            }));
  // Besides the renamed parts, the relationships and the content types are listed, since both
  // refer to parts by name.
  EXPECT_EQ(repair.modifiedParts,
            (std::vector<std::string>{"word/header2.xml", "word/footer2.xml", "word/footer3.xml",
                                      "word/_rels/document.xml.rels", "[Content_Types].xml"}));
  // The repair is only a plan until it is applied here; the contents still hold the collisions
  // before this call.
  applyStoryFileNameRepair(c, repair);
  EXPECT_TRUE(storyFileNameCollisions(c).empty());
  // Only the file name changes. Id and type stay, so references made through the id still hold.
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
  // Indices count within the headers or within the footers. The footer is reported alone, under
  // its own kind, because its name is held by a header.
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

  // rId20 implies header1.xml, which rId8 owns, so it must move although it is listed first.
  // Header2.xml is taken in the package whatever its case, which leaves header3.xml. The footer
  // rId21 uses a part owned by rId9 and moves to footer2.xml.
  const StoryFileNameRepair repair = repairStoryFileNames(c, package);
  EXPECT_EQ(repair.renames, (std::vector<StoryFileNameRename>{{"header", 0, "header3.xml"},
                                                                  {"footer", 0, "footer2.xml"}}));
  EXPECT_EQ(repair.modifiedParts, (std::vector<std::string>{"word/header3.xml", "word/footer2.xml",
                                                            "word/_rels/document.xml.rels", "[Content_Types].xml"}));
  // An owner alone changes nothing.
  PackageContents owned;
  // The name is found in the package, but the id matches its owner, so it is no conflict.
  owned.headers = {{"rId8", HeaderFooterType::default_, "header1.xml"}};
  EXPECT_TRUE(repairStoryFileNames(owned, package).renames.empty());
}

}  // namespace story_part_names_test
}  // namespace tessaro
