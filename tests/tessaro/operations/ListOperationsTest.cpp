/*
 * Tests the list operations on small documents built in memory, calling an operation and then
 * comparing paragraph numbering, the numbering definitions and the set of parts marked as
 * modified. Two builders supply the starting states: one with a bullet list for the editing tests,
 * one with unused instances for the collection tests. Both clear the marks as their last step, so
 * a later check of modifiedParts sees what the operations under test marked and not the setup.
 * Refusals are run from a table of calls and expected messages, and the final test hides a list
 * reference in different places before collecting.
 */
#include "tessaro/operations/ListOperations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Refusal.h"
#include "SampleDocuments.h"
#include "tessaro/reader/StylesReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace list_operations_test {

using operationstest::expectRefused;
using operationstest::paragraphsDocument;

// Serves both as a paragraph index far past the end and as a level far out of range, where adding
// one to it would overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// These sets are compared whole with modifiedParts, so a part marked without need fails a test
// just as a missing mark does.
const std::set<std::string> kBody{"word/document.xml"};
const std::set<std::string> kNumbering{"word/numbering.xml"};
const std::set<std::string> kBoth{"word/document.xml", "word/numbering.xml"};

// The index counts paragraphs as getParagraphs lists them, not body children. A paragraph in no
// list gives an empty optional, and at() throws when the index is past the listing.
std::optional<NumberingInfo> listOf(const WordDocument& document, std::size_t index) {
  return document.getParagraphs().at(index)->properties.numbering.optional();
}

std::vector<std::string> texts(const WordDocument& document) {
  std::vector<std::string> out;
  for (const Paragraph* paragraph : document.getParagraphs()) out.push_back(paragraph->getText());
  return out;
}

// Keeps the order in which the instances are stored, so a test can tell stored order from sorted
// order.
std::vector<std::int64_t> numIds(const Numbering& numbering) {
  std::vector<std::int64_t> out;
  for (const auto& num : numbering.nums) out.push_back(num->numId);
  return out;
}

// A document with one paragraph in list 1 and one in no list, with the
// definitions of a bullet list; nothing marked.
WordDocument listDocument() {
  WordDocument document = paragraphsDocument({"listed", "plain"});
  document.numbering.createBulletList();
  // Instance 1 is the first id a fresh numbering hands out. This call marks the body as modified,
  // which is why the marks are cleared after it and not before.
  addToList(document, 0, 1, 0);
  document.modifiedParts.clear();
  return document;
}

// Instance ids start at 1 and definition ids at 0, so the first list is instance 1 over definition
// 0 and the second is instance 2 over definition 1.
TEST(ListOperationsTest, BulletListsAppendWithFreshIds) {
  WordDocument document;
  EXPECT_EQ(insertBulletList(document, {"a", "b"}), 1);
  EXPECT_EQ(texts(document), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(listOf(document, 0), (NumberingInfo{1, 0}));
  EXPECT_EQ(listOf(document, 1), (NumberingInfo{1, 0}));
  ASSERT_EQ(document.numbering.abstractNums.size(), 1u);
  EXPECT_EQ(document.numbering.abstractNums[0]->abstractNumId, 0);
  EXPECT_EQ(document.numbering.abstractNums[0]->levels.size(), 9u);
  EXPECT_EQ(document.numbering.abstractNums[0]->levels[0]->numFmt, NumberFormat::bullet);
  EXPECT_EQ(document.modifiedParts, kBoth);

  // A list with no items adds no paragraph but still creates its definition and instance, and
  // returns the instance id.
  EXPECT_EQ(insertNumberedList(document, {}), 2);
  EXPECT_EQ(document.numbering.abstractNums[1]->abstractNumId, 1);
  EXPECT_EQ(document.numbering.abstractNums[1]->levels[2]->numFmt, NumberFormat::lowerRoman);
}

// The position is clamped to the paragraphs there are: -5 and the smallest integer act as 0, the
// largest goes to the end, and no position appends. With x and y present, position 1 puts all
// three items between them, so the items are not spread or reversed by repeated insertion.
TEST(ListOperationsTest, ItemsStandTogetherInOrderAtTheClampedPosition) {
  const struct {
    std::optional<std::int64_t> at;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"1", "2", "3", "x", "y"}},
      {1, {"x", "1", "2", "3", "y"}},
      {-5, {"1", "2", "3", "x", "y"}},
      {std::numeric_limits<std::int64_t>::min(), {"1", "2", "3", "x", "y"}},
      {kMax, {"x", "y", "1", "2", "3"}},
      {std::nullopt, {"x", "y", "1", "2", "3"}},
  };
  for (const auto& c : cases) {
    WordDocument document = paragraphsDocument({"x", "y"});
    insertNumberedList(document, {"1", "2", "3"}, c.at);
    // The value is only a label for a failure; the case without a position prints as -1.
    EXPECT_EQ(texts(document), c.expected) << c.at.value_or(-1);
  }
}

// Level 8 is the highest allowed, the ninth counted from 0. The instance id stays 1, and only the
// body is marked because no definition changes.
TEST(ListOperationsTest, SetListLevel) {
  WordDocument document = listDocument();
  setListLevel(document, 0, 8);
  EXPECT_EQ(listOf(document, 0), (NumberingInfo{1, 8}));
  EXPECT_EQ(document.modifiedParts, kBody);
}

// Unlike setListLevel, addToList stores what it is given: no instance 99 exists and level 12 lies
// above 8, yet both are kept.
TEST(ListOperationsTest, AddAndRemoveSetTheReferenceUnchecked) {
  WordDocument document = listDocument();
  addToList(document, 1, 99, 12);
  EXPECT_EQ(listOf(document, 1), (NumberingInfo{99, 12}));
  removeFromList(document, 0);
  // Removing a paragraph that is already in no list is accepted and changes nothing, so callers
  // need not check first.
  removeFromList(document, 0);
  EXPECT_FALSE(listOf(document, 0).has_value());
  EXPECT_EQ(document.modifiedParts, kBody);
}

TEST(ListOperationsTest, DefinitionsTakeOneToNineLevels) {
  WordDocument document = listDocument();
  // Nine is the upper limit; zero and ten levels are refused in the table further down. All nine
  // entries carry the same values, so the count is what is tested here.
  const std::vector<Level> nine(9, Level(0, 3, NumberFormat::upperRoman, "%1)", 360));
  // The result is the new instance's id, not the definition's. The fixture already holds instance
  // 1 over definition 0, so this call gives instance 2 over definition 1.
  EXPECT_EQ(createNumberingDefinition(document, nine), 2);
  EXPECT_EQ(document.numbering.abstractNums.back()->abstractNumId, 1);
  EXPECT_EQ(document.numbering.abstractNums.back()->levels.size(), 9u);
  EXPECT_EQ(document.numbering.nums.back()->abstractNumId, 1);
  // No paragraph refers to the new list yet, so the body stays unmarked.
  EXPECT_EQ(document.modifiedParts, kNumbering);
}

// A second override of a level replaces the first in its place: level 0 is set to start at 5,
// level 2 at 3, then level 0 at 7, which leaves two entries with level 0 still first.
TEST(ListOperationsTest, OverridesOnePerLevel) {
  WordDocument document = listDocument();
  overrideNumberingLevel(document, 1, 0, 5);
  overrideNumberingLevel(document, 1, 2, 3);
  overrideNumberingLevel(document, 1, 0, 7);
  const auto& overrides = document.numbering.nums[0]->lvlOverrides;
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[0].ilvl, 0);
  EXPECT_EQ(overrides[0].startOverride, 7);
  EXPECT_EQ(overrides[1].startOverride, 3);
  EXPECT_EQ(document.modifiedParts, kNumbering);
}

TEST(ListOperationsTest, AssignAndContinueMarkBothParts) {
  WordDocument document = listDocument();
  assignNumberingToParagraph(document, 1, 1, 3);
  EXPECT_EQ(listOf(document, 1), (NumberingInfo{1, 3}));
  // The paragraph stands at level 3 before this call, so the expected level 0 shows that
  // continuing a list resets the level instead of keeping it.
  continueList(document, 1, 1);
  EXPECT_EQ(listOf(document, 1), (NumberingInfo{1, 0}));
  // The marks are read after both calls, so this checks the two together.
  EXPECT_EQ(document.modifiedParts, kBoth);
}

TEST(ListOperationsTest, StartNewListAddsAnInstanceOverTheDefinition) {
  WordDocument document = listDocument();
  // The arguments after the document are paragraph 1, definition 0 and level 2. The definition is
  // reused, and only an instance is added, with the next free id 2.
  EXPECT_EQ(startNewList(document, 1, 0, 2), 2);
  EXPECT_EQ(listOf(document, 1), (NumberingInfo{2, 2}));
  EXPECT_EQ(document.numbering.nums.back()->abstractNumId, 0);
  EXPECT_EQ(document.modifiedParts, kBoth);
}

// Every refusal, in the order the checks come; a bad paragraph index in
// startNewList leaves no unused instance behind. The control's paragraph is
// listed as 2, so 3 is the first index past the listing.
TEST(ListOperationsTest, RefusalsChangeNothing) {
  WordDocument document = listDocument();
  document.body.children.push_back(
      BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("inside"))}));
  document.modifiedParts.clear();
  // Rows with two bad arguments fix which check wins. Paragraph 5 with instance 7 reports the
  // instance, and paragraph 5 with definition 3 reports the definition. Level 99 on an unlisted
  // paragraph reports the missing list, not the level. A definition with a bad number of levels
  // reports that number as the index.
  const struct {
    std::function<void(WordDocument&)> operation;
    std::string message;
  } cases[] = {
      {[](WordDocument& d) { setListLevel(d, 3, 0); }, "Invalid index: 3"},
      {[](WordDocument& d) { setListLevel(d, -1, 0); }, "Invalid index: -1"},
      {[](WordDocument& d) { setListLevel(d, 1, 99); }, "Invalid format: Paragraph is not part of a list"},
      {[](WordDocument& d) { setListLevel(d, 0, 9); }, "Invalid parameter 'level': Must be between 0 and 8"},
      {[](WordDocument& d) { setListLevel(d, 0, -1); }, "Invalid parameter 'level': Must be between 0 and 8"},
      {[](WordDocument& d) { setListLevel(d, 0, kMax); }, "Invalid parameter 'level': Must be between 0 and 8"},
      {[](WordDocument& d) { addToList(d, kMax, 1, 0); }, "Invalid index: " + std::to_string(kMax)},
      {[](WordDocument& d) { removeFromList(d, 3); }, "Invalid index: 3"},
      {[](WordDocument& d) { createNumberingDefinition(d, {}); }, "Invalid index: 0"},
      {[](WordDocument& d) { createNumberingDefinition(d, std::vector<Level>(10)); }, "Invalid index: 10"},
      {[](WordDocument& d) { overrideNumberingLevel(d, 2, 0, 1); }, "Numbering numId not found: 2"},
      {[](WordDocument& d) { assignNumberingToParagraph(d, 5, 7, 0); }, "Numbering numId not found: 7"},
      {[](WordDocument& d) { assignNumberingToParagraph(d, 5, 1, 0); }, "Invalid index: 5"},
      {[](WordDocument& d) { continueList(d, -1, 1); }, "Invalid index: -1"},
      {[](WordDocument& d) { startNewList(d, 5, 3, 0); }, "Numbering abstractNumId not found: 3"},
      {[](WordDocument& d) { startNewList(d, 3, 0, 0); }, "Invalid index: 3"},
      {[](WordDocument& d) { startNewList(d, -1, 0, 0); }, "Invalid index: -1"},
  };
  // The same document passes through all the cases, so a refusal that left a change behind could
  // disturb the ones after it.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    expectRefused(document, cases[i].operation, cases[i].message);
  }
}

// Instances 3, 1 and 2, only 2 referenced from the body.
WordDocument orphanDocument() {
  WordDocument document = paragraphsDocument({"a"});
  // The ids are stored out of order on purpose: a result of 1, 3 can then come only from sorting,
  // not from the order of storage.
  for (std::int64_t id : {3, 1, 2}) {
    Num num;
    num.numId = id;
    document.numbering.nums.emplace_back(std::move(num));
  }
  document.numbering.createBulletList();  // definition 0, instance 4
  // Takes away the instance but leaves definition 0, which lets a test see that collecting
  // instances does not remove definitions.
  document.numbering.nums.pop_back();
  addToList(document, 0, 2, 0);
  document.modifiedParts.clear();
  return document;
}

// Of the stored instances 3, 1 and 2, the body uses 2, so 1 and 3 go and are returned in ascending
// order.
TEST(ListOperationsTest, OrphanInstancesAreRemovedAscending) {
  WordDocument document = orphanDocument();
  EXPECT_EQ(gcOrphanNumbering(document), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(numIds(document.numbering), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(document.numbering.abstractNums.size(), 1u);
  EXPECT_EQ(document.modifiedParts, kNumbering);

  document.modifiedParts.clear();
  // With nothing left to collect, the second run returns an empty list and must not mark the
  // numbering part.
  EXPECT_TRUE(gcOrphanNumbering(document).empty());
  EXPECT_TRUE(document.modifiedParts.empty());
}

// An instance used anywhere a paragraph can stand (a text box or a comment
// too), or by a style, is in use.
TEST(ListOperationsTest, InstancesInUseOutsideTheBodyStay) {
  ParagraphProperties inList3;
  inList3.numbering = NumberingInfo{3, 0};
  const Paragraph listed("in list 3", inList3);

  // Each entry adds a reference to instance 3 somewhere other than a plain body paragraph. The
  // lambdas capture the locals above by reference, which is sound because they run before the test
  // returns.
  const std::vector<std::function<void(WordDocument&)>> placements = {
      [&](WordDocument& d) {  // a table nested in a cell
        Table inner(1, 1, {});
        inner.rows[0].edit().cells[0].edit().children = {BodyChild::paragraph(listed)};
        Table outer(1, 1, {});
        outer.rows[0].edit().cells[0].edit().children.push_back(BodyChild::table(std::move(inner)));
        d.body.children.push_back(BodyChild::table(std::move(outer)));
      },
      [&](WordDocument& d) {  // a table in a header
        Table table(1, 1, {});
        table.rows[0].edit().cells[0].edit().children = {BodyChild::paragraph(listed)};
        Header header;
        header.bodyChildren.push_back(BodyChild::table(std::move(table)));
        d.headers.push_back(std::move(header));
      },
      [&](WordDocument& d) {
        Note note(NoteKind::footnote);
        note.bodyChildren.push_back(BodyChild::paragraph(listed));
        d.footnotes.notes.push_back(std::move(note));
      },
      [&](WordDocument& d) {
        Style style("ListStyle", "List Style", StyleType::paragraph);
        style.paragraphProperties = inList3;
        d.styles.push_back(Shared<Style>(std::move(style)));
      },
      [&](WordDocument& d) {  // a heading style tied to a list as Word writes it: numId alone, no ilvl
        // Parsed instead of built by hand, because a NumberingInfo made here would carry a level,
        // and the point is a reference that has none.
        const StyleList read = reader::parseStyles(XMLPart(
            "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
            "<w:pPr><w:keepNext/><w:numPr><w:numId w:val=\"3\"/></w:numPr><w:outlineLvl w:val=\"1\"/></w:pPr>"
            "</w:style></w:styles>",
            "word/styles.xml"));
        for (const auto& style : read) d.styles.push_back(style);
      },
      [&](WordDocument& d) {  // a list in a text box, the shape kept as read in a run
        const std::string box =
            "<w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/>"
            "<w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>"
            "</v:textbox></v:shape></w:pict>";
        // The qualified name is needed because the test body is a member of a class derived from
        // testing::Test, whose own Run function would hide the type.
        tessaro::Run run;
        // The reference to instance 3 exists only inside this raw text, so a search through
        // paragraph properties alone would miss it and remove the instance.
        run.rawElements = std::vector<RawElement>{RawElement{"pict", box}};
        Paragraph paragraph;
        paragraph.children.push_back(std::move(run));
        d.body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
      },
      [&](WordDocument& d) {  // the same as alternate content, as Word writes a drawn text box
        Paragraph paragraph;
        paragraph.children.push_back(AlternateContent(
            "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent><w:p><w:pPr>"
            "<w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr></w:p></w:txbxContent></wps:txbx></w:drawing>"
            "</mc:Choice></mc:AlternateContent>",
            {}));
        d.body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
      },
      [&](WordDocument& d) {  // a list in a comment read from a file, kept as read
        Comment comment;
        comment.id = 0;
        comment.author = "Ann";
        comment.text = "item";
        // The plain text says nothing of a list; the reference stands only in the content kept
        // here.
        comment.keepContent(
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr>"
            "<w:r><w:t>item</w:t></w:r></w:p>");
        d.comments.edit().comments.push_back(std::move(comment));
      },
  };
  for (std::size_t i = 0; i < placements.size(); ++i) {
    // Built anew for each placement, so a reference left by one cannot keep instance 3 alive for
    // the next.
    WordDocument document = orphanDocument();
    placements[i](document);
    // Without the placement the result would be 1 and 3, as in the test above. Here only 1 is
    // unused, and the survivors keep their stored order, 3 before 2.
    EXPECT_EQ(gcOrphanNumbering(document), (std::vector<std::int64_t>{1})) << "placement " << i;
    EXPECT_EQ(numIds(document.numbering), (std::vector<std::int64_t>{3, 2})) << "placement " << i;
  }
}

}  // namespace list_operations_test
}  // namespace tessaro
