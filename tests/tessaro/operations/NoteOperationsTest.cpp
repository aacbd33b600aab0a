#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "tessaro/errors/NoteError.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/operations/SampleDocuments.h"

namespace tessaro {
namespace note_operations_test {

const std::set<std::string> kFootnoteMarks{"word/footnotes.xml", "word/document.xml"};

// A run kept as read that holds a note reference, as the reader keeps one.
Run readReferenceRun(const char* element, std::int64_t id) {
  Run run;
  run.properties.rStyle = std::string("FootnoteReference");
  run.rawElements = std::vector<RawElement>{
      {element, std::string("<w:") + element + " w:id=\"" + std::to_string(id) + "\"/>"}};
  return run;
}

TEST(NoteOperationsTest, IdsAreTheLargestPlusOne) {
  WordDocument document = operationstest::paragraphsDocument({"a", "b"});
  EXPECT_EQ(insertFootnote(document, "one", 0), 1);
  for (std::int64_t id : {2, 7}) document.footnotes.notes.push_back(Note(NoteKind::footnote, id, "", 0));
  EXPECT_EQ(insertFootnote(document, "next", 1), 8);
  EXPECT_EQ(insertEndnote(document, "end", 1), 1);
  // The first note of each kind brings its part, hence a relationship and a
  // content type, and the styles its reference and text are written in.
  EXPECT_EQ(document.modifiedParts,
            (std::set<std::string>{"word/footnotes.xml", "word/endnotes.xml", "word/document.xml",
                                   "word/_rels/document.xml.rels", "[Content_Types].xml", "word/styles.xml"}));
  document.modifiedParts.clear();
  insertFootnote(document, "more", 0);
  EXPECT_EQ(document.modifiedParts, kFootnoteMarks);
  document.modifiedParts.clear();
  deleteEndnote(document, 1);
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/endnotes.xml", "word/document.xml",
                                                           "word/_rels/document.xml.rels", "[Content_Types].xml"}));
}

TEST(NoteOperationsTest, ReferencesFollowTheParagraphsRunsInOrder) {
  WordDocument document = operationstest::paragraphsDocument({"text"});
  document.body.children.insert(0, BodyChild::table(Table{}));
  insertFootnote(document, "first", 0);
  insertFootnote(document, "second", 0);
  EXPECT_EQ(document.body.children[1].asParagraph()->toXML(),
            "<w:p><w:r><w:t>text</w:t></w:r>"
            "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>"
            "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"2\"/></w:r>"
            "</w:p>");
  const auto listed = getFootnotes(document);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], (NoteInfo{2, "second", 0}));
  EXPECT_TRUE(getEndnotes(document).empty());
}

TEST(NoteOperationsTest, BadIndexesAndUnknownIdsChangeNothing) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  WordDocument document = operationstest::paragraphsDocument({"a"});
  document.body.children.push_back(BodyChild::table(Table{}));
  document.body.children.push_back(BodyChild::paragraph(Paragraph("b")));
  insertEndnote(document, "kept", 1);
  document.modifiedParts.clear();
  const WordDocument before = document;
  struct Case {
    std::int64_t index;
    std::string message;
  };
  for (const Case& c : {Case{2, "Invalid paragraph index: 2"}, Case{-1, "Invalid paragraph index: -1"},
                        Case{big, "Invalid paragraph index: " + std::to_string(big)}}) {
    try {
      insertFootnote(document, "x", c.index);
      FAIL() << c.index;
    } catch (const NoteError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_THROW(insertEndnote(document, "x", c.index), NoteError);
  }
  try {
    deleteFootnote(document, 5);
    FAIL();
  } catch (const NoteError& e) {
    EXPECT_STREQ(e.what(), "Footnote with id 5 not found");
  }
  try {
    deleteEndnote(document, std::numeric_limits<std::int64_t>::min());
    FAIL();
  } catch (const NoteError& e) {
    EXPECT_EQ(e.what(), "Endnote with id " + std::to_string(std::numeric_limits<std::int64_t>::min()) + " not found");
  }
  EXPECT_EQ(document, before);
  EXPECT_TRUE(document.modifiedParts.empty());
}

TEST(NoteOperationsTest, DeletingRemovesEveryReferenceByIdWhereverItStands) {
  WordDocument document = operationstest::paragraphsDocument({"a", "b"});
  const std::int64_t id = insertFootnote(document, "note", 1);
  const std::int64_t other = insertFootnote(document, "other", 1);
  // The carrying paragraph moves: the recorded index names another one now.
  document.body.children.insert(0, BodyChild::paragraph(Paragraph("new first")));
  // A read reference in a table cell and in a block control, and an endnote
  // reference with the same number that must stay.
  Paragraph inCell("cell");
  inCell.children.emplace_back(readReferenceRun("footnoteReference", id));
  Table table(1, 1, {});
  table.rows[0].edit().cells[0].edit().children = {BodyChild::paragraph(inCell)};
  document.body.children.push_back(BodyChild::table(table));
  Paragraph inControl("control");
  inControl.children.emplace_back(readReferenceRun("footnoteReference", id));
  inControl.children.emplace_back(readReferenceRun("endnoteReference", id));
  document.body.children.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(inControl)}));
  document.modifiedParts.clear();

  deleteFootnote(document, id);
  EXPECT_EQ(document.modifiedParts, kFootnoteMarks);
  ASSERT_EQ(document.footnotes.notes.size(), 1u);
  EXPECT_EQ(document.footnotes.notes[0].id, other);
  const std::string carrying = document.body.children[2].asParagraph()->toXML();
  EXPECT_EQ(carrying.find("w:id=\"" + std::to_string(id) + "\""), std::string::npos) << carrying;
  EXPECT_NE(carrying.find("w:id=\"" + std::to_string(other) + "\""), std::string::npos) << carrying;
  const std::string cell = xmlForBodyChild(document.body.children[3]);
  EXPECT_EQ(cell.find("footnoteReference"), std::string::npos) << cell;
  const std::string control = xmlForBodyChild(document.body.children[4]);
  EXPECT_EQ(control.find("footnoteReference"), std::string::npos) << control;
  EXPECT_NE(control.find("<w:endnoteReference w:id=\"1\"/>"), std::string::npos) << control;
  // A freed id is not reused below the largest remaining one.
  EXPECT_EQ(insertFootnote(document, "again", 0), other + 1);
}

// A change its reference run carried goes with the note: the session lists
// no change the saved file no longer holds, for a tracked formatting of the
// reference and for a reference put in as a tracked insertion.
TEST(NoteOperationsTest, DeletingANoteForgetsTheChangesItsReferenceCarried) {
  const struct {
    const char* name;
    std::function<void(WordDocument&)> mark;  // marks the reference run (the paragraph's run 1)
  } cases[] = {
      {"a formatting change", [](WordDocument& d) {
         RunProperties italic;
         italic.italic = true;
         applyRunPropertiesAsRevision(d, 0, 1, italic);
       }},
      {"an insertion", [](WordDocument& d) {
         tessaro::Run& reference = *d.body.children[0].editParagraph()->editRun(1);
         reference.revisionId = 9;
         Revision record = Revision::make(9, RevisionType::insertion, "A", 0, std::nullopt, std::string(), {});
         d.body.children[0].editParagraph()->extras.edit().revisions.push_back(record);
         d.revisions.revisions.push_back(record);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = operationstest::paragraphsDocument({"text"});
    const std::int64_t id = insertFootnote(document, "note", 0);
    enableTrackChanges(document, "R");
    c.mark(document);
    ASSERT_EQ(listChanges(document).size(), 1u);
    deleteFootnote(document, id);
    EXPECT_TRUE(listChanges(document).empty());
    EXPECT_EQ(document.body.children[0].asParagraph()->toXML(), "<w:p><w:r><w:t>text</w:t></w:r></w:p>");
    // The paragraph forgets it too: a change made next, which may take the
    // freed id, is written as what it is.
    EXPECT_TRUE(document.body.children[0].asParagraph()->extras->revisions.empty());
    const std::int64_t inserted = insertTextAsRevision(document, "new ", 0, 0);
    const std::string xml = document.body.children[0].asParagraph()->toXML();
    EXPECT_NE(xml.find("<w:ins w:id=\"" + std::to_string(inserted) + "\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Change"), std::string::npos) << xml;
  }
}

}  // namespace note_operations_test
}  // namespace tessaro
