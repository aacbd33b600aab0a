/*
 * Checks the operations that edit a document's style list, both what they change and what they
 * refuse. Successful edits are compared through getStyle or the style list itself, and
 * modifiedParts must then name the styles part alone. Refusals go through expectRefused with a
 * lambda and the exact message, so rewording an error breaks these tests. Several fixtures push
 * styles straight into document.styles, which marks no part and skips the checks of addStyle, so
 * states that an edit might reject can be set up too.
 */
#include "tessaro/operations/StyleOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Refusal.h"
#include "SampleDocuments.h"

namespace tessaro {
namespace style_operations_test {

using operationstest::expectRefused;

// Compared as a whole set, so an edit that marks a further part fails just like one that marks
// none.
const std::set<std::string> kStylesOnly{"word/styles.xml"};

// Reduces styles to their ids in the same order, so a chain can be compared with a literal list.
std::vector<std::string> idsOf(const std::vector<Style>& styles) {
  std::vector<std::string> ids;
  for (const Style& style : styles) ids.push_back(style.id);
  return ids;
}

// A new document with a character style "Strong" and a custom paragraph
// style "Custom" marked default.
WordDocument styledDocument() {
  // The three styles are of three different types, which gives the linking cases a wrong type to
  // offer on either side.
  WordDocument document;
  document.styles.push_back(Shared<Style>(Style("Strong", "Strong", StyleType::character)));
  Style custom("Custom", "Custom", StyleType::paragraph, "Normal");
  custom.isDefault = true;
  document.styles.push_back(Shared<Style>(std::move(custom)));
  document.styles.push_back(Shared<Style>(Style("Grid", "Grid", StyleType::table)));
  return document;
}

// Ids are compared with case: "heading1" goes in beside the "Heading1" a new document already has,
// while a second "Heading1" is refused.
TEST(StyleOperationsTest, AddAppendsAndRefusesAnIdInUse) {
  WordDocument document;
  addStyle(document, Style("heading1", "lower case", StyleType::paragraph));
  EXPECT_EQ(document.styles.back()->id, "heading1");
  EXPECT_EQ(getStyle(document, "heading1")->name, "lower case");
  EXPECT_FALSE(getStyle(document, "Missing").has_value());
  EXPECT_EQ(document.modifiedParts, kStylesOnly);
  // The successful add left its mark; clearing it lets the refusal start from an unmarked
  // document.
  document.modifiedParts.clear();
  expectRefused(document, [](WordDocument& d) { addStyle(d, Style("Heading1", "again", StyleType::paragraph)); },
                "Invalid format: Style with id 'Heading1' already exists");
}

TEST(StyleOperationsTest, UpdateReplacesPresentFieldsAndMergesProperties) {
  WordDocument document;
  // Only the size is set here, so bold and color must survive the merge with the values saved in
  // "before".
  RunProperties size;
  size.fontSize = 40;
  StyleUpdate update;
  update.name = "Renamed";
  update.runProperties = size;
  update.isQuickStyle = true;
  // Copied before the update runs, as the comparison below needs the old values.
  const RunProperties before = *getStyle(document, "Heading1")->runProperties;
  updateStyle(document, "Heading1", update);

  const Style style = *getStyle(document, "Heading1");
  EXPECT_EQ(style.name, "Renamed");
  EXPECT_EQ(style.basedOn, "Normal");  // absent in the update: unchanged
  EXPECT_TRUE(style.isQuickStyle.isOn());
  EXPECT_EQ(style.runProperties->fontSize, 40);
  EXPECT_EQ(style.runProperties->bold, before.bold);
  EXPECT_EQ(style.runProperties->color, before.color);
  EXPECT_EQ(document.modifiedParts, kStylesOnly);

  // "Plain" is created without paragraph properties, so the update has nothing to merge into and
  // must store the given ones.
  ParagraphProperties keep;
  keep.keepNext = true;
  StyleUpdate paragraph;
  paragraph.paragraphProperties = keep;
  addStyle(document, Style("Plain", "Plain", StyleType::paragraph));
  updateStyle(document, "Plain", paragraph);
  EXPECT_TRUE(getStyle(document, "Plain")->paragraphProperties->keepNext.isOn());
}

TEST(StyleOperationsTest, RefusalsNameTheStyle) {
  const WordDocument document = styledDocument();
  // Deleting "normal" gives "not found", not the built-in refusal, because the lookup respects
  // case. linkStyles wants a paragraph style first and a character style second, and its type
  // message reports the argument that does not fit: Normal with Heading1 expects character and
  // gets paragraph.
  const struct {
    std::function<void(WordDocument&)> operation;
    std::string message;
  } cases[] = {
      {[](WordDocument& d) { updateStyle(d, "Missing", {}); }, "Invalid format: Style 'Missing' not found"},
      {[](WordDocument& d) { deleteStyle(d, "Missing"); }, "Invalid format: Style 'Missing' not found"},
      {[](WordDocument& d) { deleteStyle(d, "normal"); }, "Invalid format: Style 'normal' not found"},
      {[](WordDocument& d) { deleteStyle(d, "Heading1"); }, "Invalid format: Cannot delete built-in style 'Heading1'"},
      {[](WordDocument& d) { deleteStyle(d, "Custom"); }, "Invalid format: Cannot delete default style 'Custom'"},
      {[](WordDocument& d) { linkStyles(d, "Missing", "Strong"); }, "Style not found: Missing"},
      {[](WordDocument& d) { linkStyles(d, "Normal", "Missing"); }, "Style not found: Missing"},
      {[](WordDocument& d) { linkStyles(d, "Normal", "Heading1"); },
       "Type mismatch: expected character, got paragraph"},
      {[](WordDocument& d) { linkStyles(d, "Grid", "Strong"); }, "Type mismatch: expected paragraph, got table"},
      {[](WordDocument& d) { addStyleNameAlias(d, "Missing", "de", "x"); }, "Style not found: Missing"},
  };
  // The cases have no names, so the trace gives the index of the one that failed.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expectRefused(document, cases[i].operation, cases[i].message);
  }
}

// Normal marked default is refused as default, the check that comes first.
TEST(StyleOperationsTest, TheDefaultRefusalComesBeforeTheBuiltInOne) {
  WordDocument document;
  document.styles[0].edit().isDefault = true;
  expectRefused(document, [](WordDocument& d) { deleteStyle(d, "Normal"); },
                "Invalid format: Cannot delete default style 'Normal'");
}

TEST(StyleOperationsTest, DeleteLeavesReferencesAlone) {
  WordDocument document = styledDocument();
  document.appendParagraph(Paragraph("x", ParagraphProperties{}));
  document.modifiedParts.clear();
  deleteStyle(document, "Strong");
  EXPECT_FALSE(getStyle(document, "Strong").has_value());
  // Six styles of a new document plus three from styledDocument, less "Strong", make eight.
  EXPECT_EQ(document.styles.size(), 8u);
  EXPECT_EQ(document.modifiedParts, kStylesOnly);
}

TEST(StyleOperationsTest, InheritanceChains) {
  WordDocument document;
  document.styles.push_back(Shared<Style>(Style("A", "A", StyleType::paragraph, "B")));
  document.styles.push_back(Shared<Style>(Style("B", "B", StyleType::paragraph, "A")));
  document.styles.push_back(Shared<Style>(Style("C", "C", StyleType::paragraph, "Gone")));
  document.styles.push_back(Shared<Style>(Style("Self", "Self", StyleType::paragraph, "Self")));
  // A chain starts with the style asked for and follows basedOn until a base is missing or already
  // listed. From "A" it takes A, then B, whose base A is already there, so it ends as {A, B}
  // instead of looping. An unknown id gives an empty chain.
  const struct {
    std::string id;
    std::vector<std::string> chain;
  } cases[] = {
      {"Heading1", {"Heading1", "Normal"}},
      {"A", {"A", "B"}},
      {"C", {"C"}},
      {"Self", {"Self"}},
      {"Missing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(idsOf(getStyleInheritanceChain(document, c.id)), c.chain) << c.id;
  // Walking a chain is a read and must not mark a part as changed.
  EXPECT_TRUE(document.modifiedParts.empty());
}

TEST(StyleOperationsTest, LinkingReplacesEarlierLinks) {
  WordDocument document = styledDocument();
  document.styles.push_back(Shared<Style>(Style("Emphasis", "Emphasis", StyleType::character)));
  linkStyles(document, "Heading1", "Strong");
  linkStyles(document, "Heading1", "Emphasis");
  EXPECT_EQ(getStyle(document, "Heading1")->linkedStyleId, "Emphasis");
  EXPECT_EQ(getStyle(document, "Emphasis")->linkedStyleId, "Heading1");
  // Relinking rewrites only the two styles named in the call: "Strong" still points at Heading1,
  // although Heading1 now points at "Emphasis".
  EXPECT_EQ(getStyle(document, "Strong")->linkedStyleId, "Heading1");
  EXPECT_EQ(document.modifiedParts, kStylesOnly);
}

TEST(StyleOperationsTest, AliasesOnePerLanguageInCallOrder) {
  WordDocument document;
  addStyleNameAlias(document, "Title", "de-DE", "Titel");
  addStyleNameAlias(document, "Title", "fr-FR", "Titre");
  // The second "de-DE" alias replaces the text of the first in its old place, so German stays
  // ahead of French in the list.
  addStyleNameAlias(document, "Title", "de-DE", "Überschrift");
  // An empty alias is stored as an entry; it does not remove or skip the language.
  addStyleNameAlias(document, "Title", "it-IT", "");
  EXPECT_EQ(getStyle(document, "Title")->aliases,
            (std::vector<StyleAlias>{{"de-DE", "Überschrift"}, {"fr-FR", "Titre"}, {"it-IT", ""}}));
  EXPECT_EQ(document.modifiedParts, kStylesOnly);
}

// Word keeps a style's aliases in one comma-separated value, so a comma inside an alias would read
// back as two.
TEST(StyleOperationsTest, AnAliasHoldingACommaIsRefused) {
  WordDocument document;
  document.modifiedParts.clear();
  expectRefused(document, [](WordDocument& d) { addStyleNameAlias(d, "Title", "fr-FR", "Titre, grand"); },
                "Invalid format: A style alias cannot hold a comma: 'Titre, grand'");
  // Both the style and the alias are bad here, which pins the order: the style is looked up before
  // the alias text is checked.
  expectRefused(document, [](WordDocument& d) { addStyleNameAlias(d, "Nope", "fr-FR", "a,b"); },
                "Style not found: Nope");
}

TEST(StyleOperationsTest, LatentStylesAreReplacedAsAWhole) {
  WordDocument document;
  setLatentStyles(document, {LatentStyle("Normal", 0), LatentStyle("heading 1", 9, false, false, true)});
  setLatentStyles(document, {LatentStyle("Title", 10)});
  // Stops the test on a wrong count, since the next line indexes the first entry.
  ASSERT_EQ(document.latentStyles.size(), 1u);
  EXPECT_EQ(document.latentStyles[0]->name, "Title");
  EXPECT_EQ(document.modifiedParts, kStylesOnly);
}

// Under a block read with defaults that turn flags on, a flag a new entry
// leaves off is written off: absent, the entry would take the default (Word
// would hide a style the caller asked shown).
TEST(StyleOperationsTest, NewLatentStylesSayWhichFlagsAreOffUnderDefaultsThatTurnThemOn) {
  WordDocument document;
  // Both spellings of on, "1" and "true", have to be recognized. The quick-style default is off,
  // so it calls for no written "0".
  document.keptStyles.latentStylesAttributes =
      KeptAttributes{{"w:count", "276"}, {"w:defQFormat", "0"}, {"w:defSemiHidden", "1"}, {"w:defUnhideWhenUsed", "true"}};
  // "Title" leaves hidden and unhide off, so both are written as "0". "Quote" turns hidden on and
  // gets "0" for unhide only; its quick-style flag matches the default and its missing priority is
  // left out.
  setLatentStyles(document, {LatentStyle("Title", 10, false, false, true), LatentStyle("Quote", std::nullopt, true)});
  ASSERT_EQ(document.latentStyles.size(), 2u);
  EXPECT_EQ(document.latentStyles[0]->toXML(),
            "<w:lsdException w:name=\"Title\" w:uiPriority=\"10\" w:qFormat=\"1\" w:semiHidden=\"0\" "
            "w:unhideWhenUsed=\"0\"/>");
  EXPECT_EQ(document.latentStyles[1]->toXML(),
            "<w:lsdException w:name=\"Quote\" w:semiHidden=\"1\" w:unhideWhenUsed=\"0\"/>");
  // Without such defaults an entry carries only the flags that are on.
  WordDocument plain;
  setLatentStyles(plain, {LatentStyle("Title", 10, false, false, true)});
  EXPECT_EQ(plain.latentStyles[0]->toXML(), "<w:lsdException w:name=\"Title\" w:uiPriority=\"10\" w:qFormat=\"1\"/>");
}

}  // namespace style_operations_test
}  // namespace tessaro
