#include "tessaro/operations/TrackedEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/WrittenText.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace tracked_edits_test {

WordDocument trackedDocument(std::vector<std::vector<std::string>> paragraphs) {
  WordDocument document;
  for (const auto& texts : paragraphs) {
    std::vector<Run> runs;
    for (const auto& text : texts) runs.emplace_back(text, RunProperties{});
    document.appendParagraph(Paragraph(std::move(runs), {}));
  }
  enableTrackChanges(document, "Tess");
  document.modifiedParts.clear();
  return document;
}

const Paragraph& paragraph(const WordDocument& document, std::size_t at) {
  return *document.body.children.get()[at].asParagraph();
}

// Each own run as its text, followed by "#id" when it carries a revision.
std::vector<std::string> runsOf(const Paragraph& p) {
  std::vector<std::string> out;
  for (const Run* run : p.runs()) {
    out.push_back(run->text + (run->revisionId ? "#" + std::to_string(*run->revisionId) : ""));
  }
  return out;
}

using Runs = std::vector<std::string>;

TEST(TrackedEdits, InsertionPlacement) {
  struct Case {
    std::vector<std::string> runs;
    std::int64_t position;
    Runs expected;
  };
  const Case cases[] = {
      {{"abcd"}, 2, {"ab", "X#1", "cd"}},
      {{"ab", "cd"}, 2, {"ab", "X#1", "cd"}},
      {{"ab", "cd"}, 0, {"X#1", "ab", "cd"}},
      {{"ab", "cd"}, 4, {"ab", "cd", "X#1"}},
      {{}, 0, {"X#1"}},
      {{"he\u0301llo"}, 3, {"he\u0301l", "X#1", "lo"}},
  };
  for (const Case& c : cases) {
    WordDocument document = trackedDocument({c.runs});
    EXPECT_EQ(insertTextAsRevision(document, "X", 0, c.position), 1);
    EXPECT_EQ(runsOf(paragraph(document, 0)), c.expected) << c.position;
    const Revision& r = document.revisions.revisions.get().at(0);
    EXPECT_EQ(r.type, RevisionType::insertion);
    EXPECT_EQ(r.content, "X");
    EXPECT_EQ(r.newText, "X");
    EXPECT_EQ(r.author, "Tess");
    EXPECT_EQ(paragraph(document, 0).extras->revisions, document.revisions.revisions.get());
    EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
  }
}

TEST(TrackedEdits, SplitKeepsFormattingAndWritesTheInsertion) {
  RunProperties bold;
  bold.bold = true;
  WordDocument document;
  document.appendParagraph(Paragraph({tessaro::Run("abcd", bold)}, {}));
  enableTrackChanges(document, "Tess");
  insertTextAsRevision(document, "X", 0, 2, "Ann");
  const auto runs = paragraph(document, 0).runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0]->properties.bold.isOn());
  EXPECT_FALSE(runs[1]->properties.bold.isSet());
  EXPECT_TRUE(runs[2]->properties.bold.isOn());
  const std::string xml = paragraph(document, 0).toXML();
  EXPECT_NE(xml.find("<w:ins w:id=\"1\" w:author=\"Ann\""), std::string::npos) << xml;
}

TEST(TrackedEdits, RangeMarking) {
  struct Case {
    std::vector<std::string> runs;
    std::int64_t start, end;
    Runs expected;
    std::string marked;
  };
  const Case cases[] = {
      {{"abc", "defg"}, 1, 5, {"a", "bc#1", "de#1", "fg"}, "bcde"},
      {{"abcd"}, 0, 4, {"abcd#1"}, "abcd"},
      {{"he\u0301llo"}, 1, 2, {"h", "e\u0301#1", "llo"}, "e\u0301"},
  };
  for (const Case& c : cases) {
    WordDocument document = trackedDocument({c.runs});
    deleteTextAsRevision(document, 0, c.start, c.end);
    EXPECT_EQ(runsOf(paragraph(document, 0)), c.expected);
    const Revision& r = document.revisions.revisions.get().at(0);
    EXPECT_EQ(r.type, RevisionType::deletion);
    EXPECT_EQ(r.originalText, c.marked);
    EXPECT_EQ(r.content, c.marked);
  }
}

TEST(TrackedEdits, PictureInDeletedRangeGoesWithIt) {
  WordDocument document = trackedDocument({{"ab"}});
  Paragraph& p = *document.body.children[0].editParagraph();
  p.children.insert(p.children.begin() + 1, tessaro::Run::withDrawing(Drawing{}));
  p.children.push_back(tessaro::Run("cd", RunProperties{}));
  deleteTextAsRevision(document, 0, 1, 3);
  const auto runs = paragraph(document, 0).runs();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_TRUE(runs[2]->drawing);
  // The picture inside the range goes with the text around it: one change, as Word deletes a selection.
  EXPECT_EQ(runsOf(paragraph(document, 0)), (Runs{"a", "b#1", "#1", "c#1", "d"}));
  ASSERT_EQ(document.revisions.revisions.size(), 1u);
  EXPECT_EQ(document.revisions.revisions[0].originalText, "bc");
  EXPECT_EQ(paragraph(document, 0).extras->revisions.size(), 1u);
}

TEST(TrackedEdits, SplitRunKeepsItsKeptElementsOnce) {
  WordDocument document = trackedDocument({{}});
  tessaro::Run run("abcd", RunProperties{});
  run.rawElements = std::vector<RawElement>{RawElement{"tab", "<w:tab/>"}};
  document.body.children[0].editParagraph()->children.push_back(run);
  insertTextAsRevision(document, "X", 0, 2);
  deleteTextAsRevision(document, 0, 0, 1);
  const std::string xml = paragraph(document, 0).toXML();
  std::size_t tabs = 0;
  for (auto at = xml.find("<w:tab/>"); at != std::string::npos; at = xml.find("<w:tab/>", at + 1)) ++tabs;
  EXPECT_EQ(tabs, 1u) << xml;
}

TEST(TrackedEdits, MoveMarksSourceAndInsertsAtDestination) {
  WordDocument document = trackedDocument({{"abcdef"}, {"xyz"}});
  const auto [fromId, toId] = moveTextAsRevision(document, 0, 0, 3, 1, 0);
  EXPECT_EQ(fromId, 1);
  EXPECT_EQ(toId, 2);
  EXPECT_EQ(runsOf(paragraph(document, 0)), (Runs{"abc#1", "def"}));
  EXPECT_EQ(runsOf(paragraph(document, 1)), (Runs{"abc#2", "xyz"}));
  const auto& list = document.revisions.revisions.get();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].type, RevisionType::moveFrom);
  EXPECT_EQ(list[0].originalText, "abc");
  EXPECT_EQ(list[1].type, RevisionType::moveTo);
  EXPECT_EQ(list[1].paragraphIndex, 1);
  EXPECT_EQ(list[1].newText, "abc");
}

// A tracked edit of an empty range holds in the session what its save
// holds: deleting nothing records nothing and leaves the paragraph as it
// was (the reply keeps its id), a move of nothing records only its empty
// move-to, an insertion of nothing its empty insertion.
TEST(TrackedEdits, EmptyRangesRecordWhatTheirSaveHolds) {
  const struct {
    const char* name;
    std::function<void(WordDocument&)> edit;
    std::vector<std::int64_t> listed;
    Runs first;  // the runs of the first paragraph
  } cases[] = {
      {"a deletion", [](WordDocument& d) { EXPECT_EQ(deleteTextAsRevision(d, 0, 2, 2), 1); }, {}, {"abcdef"}},
      {"a move", [](WordDocument& d) { EXPECT_EQ(moveTextAsRevision(d, 0, 3, 3, 1, 1), std::make_pair(1L, 2L)); },
       {2}, {"abcdef"}},
      {"an insertion", [](WordDocument& d) { EXPECT_EQ(insertTextAsRevision(d, "", 0, 1), 1); }, {1},
       {"a", "#1", "bcdef"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = trackedDocument({{"abcdef"}, {"xyz"}});
    c.edit(document);
    const auto listed = [](const WordDocument& d) {
      std::vector<std::int64_t> ids;
      for (const ListedChange& change : listChanges(d)) ids.push_back(change.id);
      return ids;
    };
    EXPECT_EQ(listed(document), c.listed);
    EXPECT_EQ(runsOf(paragraph(document, 0)), c.first);
    packagetest::TemporaryRoot root;
    const std::string saved = root.input("empty.docx").string();
    DocxWriter::write(document, saved);
    const WordDocument again = DocxReader::read(saved);
    EXPECT_EQ(listed(again), c.listed);
    EXPECT_EQ(writtentest::visibleTexts(again), writtentest::visibleTexts(document));
  }
}

TEST(TrackedEdits, FormatChangesKeepWhatTheyReplaced) {
  WordDocument document = trackedDocument({{"ab", "cd"}});
  RunProperties bold;
  bold.bold = true;
  RunProperties italic;
  italic.italic = true;
  applyRunPropertiesAsRevision(document, 0, 1, bold);
  const std::int64_t second = applyRunPropertiesAsRevision(document, 0, 1, italic);
  const auto& records = document.revisions.revisions.get();
  const auto record = std::find_if(records.begin(), records.end(), [&](const Revision& r) { return r.id == second; });
  ASSERT_NE(record, records.end());
  EXPECT_EQ(record->previousFormat, bold);
  EXPECT_EQ(paragraph(document, 0).runs()[1]->extras->formatChangeRevisionId, second);
  EXPECT_EQ(paragraph(document, 0).runs()[1]->properties, italic);

  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  const std::int64_t id = applyParagraphPropertiesAsRevision(document, 0, centred);
  const Paragraph& p = paragraph(document, 0);
  EXPECT_EQ(p.extras->paragraphFormatChangeRevisionId, id);
  EXPECT_EQ(p.properties, centred);
  EXPECT_EQ(*p.extras->previousProperties, ParagraphProperties{});
  EXPECT_EQ(p.extras->revisions.back().previousFormatDescription, "ParagraphProperties change");
  EXPECT_FALSE(p.extras->revisions.back().content);
}

// A run or a paragraph holds one change of its formatting: a second one
// takes over from the first, keeping what it replaced, and the first is
// listed no more, so that the session lists and settles what its save
// holds.
TEST(TrackedEdits, ASecondFormatChangeTakesOverTheFirst) {
  RunProperties bold;
  bold.bold = true;
  RunProperties italic;
  italic.italic = true;
  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  ParagraphProperties right;
  right.alignment = Alignment::right;
  const struct {
    const char* name;
    std::function<std::int64_t(WordDocument&)> twice;  // answers the second change's id
  } cases[] = {
      {"a run", [&](WordDocument& d) {
         applyRunPropertiesAsRevision(d, 0, 1, bold);
         return applyRunPropertiesAsRevision(d, 0, 1, italic);
       }},
      {"a paragraph", [&](WordDocument& d) {
         applyParagraphPropertiesAsRevision(d, 0, centred);
         return applyParagraphPropertiesAsRevision(d, 0, right);
       }},
  };
  const auto listed = [](const WordDocument& d) {
    std::vector<std::int64_t> ids;
    for (const ListedChange& change : listChanges(d)) ids.push_back(change.id);
    return ids;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = trackedDocument({{"ab", "cd"}});
    const std::int64_t second = c.twice(document);
    EXPECT_EQ(listed(document), std::vector<std::int64_t>{second});
    EXPECT_EQ(document.revisions.revisions.size(), 1u);
    packagetest::TemporaryRoot root;
    const std::string saved = root.input("twice.docx").string();
    DocxWriter::write(document, saved);
    const WordDocument again = DocxReader::read(saved);
    EXPECT_EQ(listed(again), listed(document));
    for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &again}) {
      WordDocument rejected = *from;
      rejectRevision(rejected, second);
      EXPECT_TRUE(listChanges(rejected).empty());
      // What the second change replaced comes back.
      if (std::string(c.name) == "a run") {
        EXPECT_EQ(paragraph(rejected, 0).runs()[1]->properties.bold, true);
      } else {
        EXPECT_EQ(paragraph(rejected, 0).properties.alignment, Alignment::center);
      }
    }
  }
}

// The change record cannot hold a section end or the mark's formatting, so
// a tracked paragraph change leaves them with the paragraph, written in
// their schema places before the record.
TEST(TrackedEdits, ParagraphChangeKeepsTheSectionEndAndTheMark) {
  WordDocument document = trackedDocument({{"a"}, {"b"}});
  Paragraph& first = *document.body.children[0].editParagraph();
  first.properties.sectionBreak = SectionBreakType::continuous;
  first.properties.keepNext = true;
  RunProperties mark;
  mark.bold = true;
  first.properties.extras.edit().markRunProperties = mark;
  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  applyParagraphPropertiesAsRevision(document, 0, centred, "Ann", Revision::Date{});
  const Paragraph& p = paragraph(document, 0);
  EXPECT_EQ(p.properties.sectionBreak, SectionBreakType::continuous);
  EXPECT_EQ(p.properties.extras->markRunProperties, mark);
  EXPECT_EQ(p.toXML(),
            "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr>"
            "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"
            "<w:pPrChange w:id=\"1\" w:author=\"Ann\" w:date=\"1970-01-01T00:00:00Z\"><w:pPr><w:keepNext/></w:pPr>"
            "</w:pPrChange></w:pPr><w:r><w:t>a</w:t></w:r></w:p>");
}

TEST(TrackedEdits, RecordsNameTheFlatParagraph) {
  WordDocument document = trackedDocument({{"top"}});
  std::vector<Paragraph> cellParagraphs{Paragraph(std::string("a")), Paragraph(std::string("b"))};
  document.body.children.push_back(BodyChild::table(
      Table({Shared<TableRow>(TableRow({Shared<TableCell>(TableCell(cellParagraphs, {}))}, {}))}, {})));
  document.appendParagraph(Paragraph(std::string("last")));
  insertTextAsRevision(document, "X", 1, 0);
  EXPECT_EQ(document.revisions.revisions.get()[0].paragraphIndex, 3);
}

TEST(TrackedEdits, RefusalsChangeNothingAndConsumeNoId) {
  const WordDocument tracked = trackedDocument({{"he\u0301llo"}, {"ab"}});
  WordDocument untracked = tracked;
  disableTrackChanges(untracked);
  untracked.modifiedParts.clear();
  struct Case {
    const WordDocument* document;
    std::function<void(WordDocument&)> operation;
    std::string message;
  };
  const std::string notTracking = "track_changes_not_enabled \u2014 call enable_track_changes first";
  const std::string sameParagraph =
      "Invalid parameter 'toParagraph': single-paragraph move is out of scope; use delete + insert instead";
  const Case cases[] = {
      {&untracked, [](WordDocument& d) { insertTextAsRevision(d, "X", 0, 0); }, notTracking},
      {&untracked, [](WordDocument& d) { moveTextAsRevision(d, 5, 0, 0, 5, 0); }, notTracking},
      {&tracked, [](WordDocument& d) { insertTextAsRevision(d, "X", 0, 6); }, "Invalid index: 6"},
      {&tracked, [](WordDocument& d) { insertTextAsRevision(d, "X", 0, -1); }, "Invalid index: -1"},
      {&tracked, [](WordDocument& d) { insertTextAsRevision(d, "X", 2, 0); }, "Invalid index: 2"},
      {&tracked, [](WordDocument& d) { deleteTextAsRevision(d, 0, -1, 2); }, "Invalid index: 2"},
      {&tracked, [](WordDocument& d) { deleteTextAsRevision(d, 0, 3, 2); }, "Invalid index: 2"},
      {&tracked, [](WordDocument& d) { deleteTextAsRevision(d, 0, 0, INT64_MAX); },
       "Invalid index: 9223372036854775807"},
      {&tracked, [](WordDocument& d) { moveTextAsRevision(d, 7, 0, 0, 7, 0); }, sameParagraph},
      {&tracked, [](WordDocument& d) { moveTextAsRevision(d, 0, 0, 6, 1, 0); }, "Invalid index: 6"},
      {&tracked, [](WordDocument& d) { moveTextAsRevision(d, 0, 0, 1, 1, 3); }, "Invalid index: 3"},
      {&tracked, [](WordDocument& d) { moveTextAsRevision(d, 0, 0, 1, 4, 0); }, "Invalid index: 4"},
      {&tracked, [](WordDocument& d) { applyRunPropertiesAsRevision(d, 1, 1, {}); }, "Invalid index: 1"},
      {&tracked, [](WordDocument& d) { applyParagraphPropertiesAsRevision(d, -2, {}); }, "Invalid index: -2"},
  };
  for (const Case& c : cases) {
    WordDocument copy = *c.document;
    try {
      c.operation(copy);
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const WordError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_TRUE(copy == *c.document) << c.message;
    EXPECT_TRUE(copy.modifiedParts.empty()) << c.message;
    EXPECT_EQ(allocateRevisionId(copy), 1);
  }
  WordDocument accepted = tracked;
  EXPECT_NO_THROW(insertTextAsRevision(accepted, "X", 0, 5));
}

using writtentest::visibleTexts;

// Deleting or moving away text an insertion put in leaves it inside the
// insertion, under a deletion (move away) of its own nested there, as Word
// writes it, under the id the edit answers: so rejecting every change
// brings back the text as it was, accepting every change keeps what the
// insertion added around it, and each change settles by its id in either
// order, in the session and after a save read again. Whoever inserted it.
TEST(TrackedEditsTest, TakingAwayInsertedTextNestsTheChangeInTheInsertion) {
  const struct {
    const char* name;
    const char* insertedBy;  // the author of the insertion; the edit's is "Tess"
    bool move;
    std::string written;
    std::string accepted;
    std::string rejected;
  } cases[] = {
      {"a deletion of one's own insertion", "Tess", false,
       "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"1\" w:author=\"Tess\"><w:del w:id=\"2\" "
       "w:author=\"Tess\"><w:r><w:delText xml:space=\"preserve\">new</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> </w:t>"
       "</w:r></w:ins><w:r><w:t>old here.</w:t></w:r></w:p><w:p><w:r><w:t>Other.</w:t></w:r>"
       "</w:p>",
       "Say  old here.|Other.|", "Say old here.|Other.|"},
      {"a deletion of another's insertion", "Ann", false,
       "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\"><w:del w:id=\"2\" "
       "w:author=\"Tess\"><w:r><w:delText xml:space=\"preserve\">new</w:delText></w:r></w:del><w:r><w:t xml:space=\"preserve\"> </w:t>"
       "</w:r></w:ins><w:r><w:t>old here.</w:t></w:r></w:p><w:p><w:r><w:t>Other.</w:t></w:r>"
       "</w:p>",
       "Say  old here.|Other.|", "Say old here.|Other.|"},
      {"a move away", "Ann", true,
       "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"1\" w:author=\"Ann\"><w:moveFrom w:id=\"2\" "
       "w:author=\"Tess\"><w:r><w:t>new</w:t></w:r></w:moveFrom><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:ins>"
       "<w:r><w:t>old here.</w:t></w:r></w:p><w:p><w:moveTo w:id=\"3\" w:author=\"Tess\"><w:r>"
       "<w:t>new</w:t></w:r></w:moveTo><w:r><w:t>Other.</w:t></w:r></w:p>",
       "Say  old here.|newOther.|", "Say old here.|Other.|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = trackedDocument({{"Say old here."}, {"Other."}});
    EXPECT_EQ(insertTextAsRevision(document, "new ", 0, 4, std::string(c.insertedBy)), 1);
    if (c.move) {
      EXPECT_EQ(moveTextAsRevision(document, 0, 4, 7, 1, 0), std::make_pair(std::int64_t{2}, std::int64_t{3}));
    } else {
      EXPECT_EQ(deleteTextAsRevision(document, 0, 4, 7), 2);
    }
    EXPECT_EQ(writtentest::bodyXMLWithoutDates(document), c.written);
    EXPECT_EQ(visibleTexts(document), c.move ? "Say  old here.|newOther.|" : "Say  old here.|Other.|");
    packagetest::TemporaryRoot root;
    const std::string path = root.input("edited.docx").string();
    DocxWriter::write(document, path);
    for (const WordDocument& from : {document, DocxReader::read(path)}) {
      WordDocument all = from;
      tryAcceptAllRevisions(all);
      EXPECT_EQ(visibleTexts(all), c.accepted);
      EXPECT_TRUE(listChanges(all).empty());
      all = from;
      tryRejectAllRevisions(all);
      EXPECT_EQ(visibleTexts(all), c.rejected);
      EXPECT_TRUE(listChanges(all).empty());
      // The insertion first, then what took its text away; and the other way round.
      for (const bool acceptInsertion : {true, false}) {
        for (const bool acceptOther : {true, false}) {
          for (const bool insertionFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(acceptInsertion) + std::to_string(acceptOther) + std::to_string(insertionFirst));
            WordDocument one = from;
            const auto settle = [&](std::int64_t id, bool accept) {
              const std::vector<ListedChange> listed = listChanges(one);
              if (std::none_of(listed.begin(), listed.end(), [&](const ListedChange& l) { return l.id == id; })) return;
              if (accept) acceptRevision(one, id);
              else rejectRevision(one, id);
            };
            if (insertionFirst) settle(1, acceptInsertion);
            settle(2, acceptOther);
            if (c.move) settle(3, acceptOther);
            if (!insertionFirst) settle(1, acceptInsertion);
            EXPECT_TRUE(listChanges(one).empty());
            const std::string say = std::string("Say ") + (acceptInsertion && !acceptOther ? "new" : "") +
                                    (acceptInsertion ? " " : "") + "old here.|";
            EXPECT_EQ(visibleTexts(one), say + (c.move && acceptOther ? "new" : "") + "Other.|");
          }
        }
      }
    }
  }
}

// Text inserted inside an insertion that holds a deletion nested in it parts
// the insertion: each end's record lists the text its runs hold and the text
// taken away in it, as a reading of the saved file lists the two ends.
TEST(TrackedEditsTest, InsertingInsideAnInsertionHoldingADeletionListsEachEndsText) {
  const struct {
    std::int64_t deletedTo;
    std::int64_t insertedAt;
  } cases[] = {{5, 4}, {6, 4}, {6, 5}, {5, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deletedTo) + " " + std::to_string(c.insertedAt));
    WordDocument document = trackedDocument({{"Say old here."}});
    insertTextAsRevision(document, "new ", 0, 4, std::string("Ann"));
    deleteTextAsRevision(document, 0, 4, c.deletedTo);
    insertTextAsRevision(document, "X", 0, c.insertedAt);
    const auto listed = [](const WordDocument& from) {
      std::vector<ListedChange> changes = listChanges(from);
      std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
      std::string out;
      for (const ListedChange& change : changes) {
        out += std::to_string(change.id) + " " + change.type + " " +
               change.newText.value_or(change.originalText.value_or("")) + "|";
      }
      return out;
    };
    packagetest::TemporaryRoot root;
    const std::string path = root.input("edited.docx").string();
    DocxWriter::write(document, path);
    EXPECT_EQ(listed(DocxReader::read(path)), listed(document));
  }
}

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// "On", then `between`, then " the tab", in a package with one comment
// (id 0, its range opening before "On") and one footnote (id 1).
WordDocument readWithBetween(packagetest::TemporaryRoot& root, const std::string& between) {
  const std::string body = "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>On</w:t></w:r>" + between +
                           "<w:r><w:t xml:space=\"preserve\"> the tab</w:t></w:r></w:p><w:p><w:r><w:t>Next."
                           "</w:t></w:r></w:p>";
  packagetest::Package package = packagetest::Package::minimal(body);
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  package.set("word/comments.xml", "<w:comments " + ns +
                                       "><w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>Remark</w:t></w:r>"
                                       "</w:p></w:comment></w:comments>");
  package.set("word/footnotes.xml", "<w:footnotes " + ns +
                                        "><w:footnote w:id=\"1\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:footnote>"
                                        "</w:footnotes>");
  WordDocument document = DocxReader::read(package.writeTo(root.input("between.docx")));
  enableTrackChanges(document, "Tess");
  return document;
}

// `from` with its move's two ends (ids 1 and 2) settled by their ids or all,
// accepted or rejected: `check` looks at each settled document.
void forEachSettlingOfTheMove(const WordDocument& from,
                              const std::function<void(WordDocument& settled, bool accept, bool byId)>& check) {
  for (const auto& [accept, byId] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    SCOPED_TRACE(std::string(byId ? "by id" : "all") + (accept ? " accepted" : " rejected"));
    WordDocument settled = from;
    if (byId) {
      for (const std::int64_t id : {1, 2}) accept ? acceptRevision(settled, id) : rejectRevision(settled, id);
    } else {
      accept ? tryAcceptAllRevisions(settled) : tryRejectAllRevisions(settled);
    }
    check(settled, accept, byId);
  }
}

// The deletion `id` made in `document`: the session and the file written and
// read again each list it alone (with `text` as its text, when given), and
// settling it by its id or all, accepted or rejected, leaves no change;
// `check` looks at each settled document further.
void expectOneDeletionSettlesWhole(const WordDocument& document, packagetest::TemporaryRoot& root, std::int64_t id,
                                   const char* text,
                                   const std::function<void(const WordDocument& settled, bool accept)>& check) {
  const std::string path = root.input("deleted.docx").string();
  DocxWriter::write(document, path);
  for (const WordDocument& from : {document, DocxReader::read(path)}) {
    const std::vector<ListedChange> listed = listChanges(from);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, id);
    if (text != nullptr) {
      EXPECT_EQ(listed[0].originalText, text);
    }
    for (const bool byId : {true, false}) {
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(byId ? "by id" : "all") + (accept ? " accepted" : " rejected"));
        WordDocument settled = from;
        if (byId) accept ? acceptRevision(settled, id) : rejectRevision(settled, id);
        else accept ? tryAcceptAllRevisions(settled) : tryRejectAllRevisions(settled);
        EXPECT_TRUE(listChanges(settled).empty());
        check(settled, accept);
      }
    }
  }
}

}  // namespace

// A tracked deletion over a run that shows no text (a field's characters and
// code, a comment's or a note's reference, a tab, a symbol, a break) and
// over range marks takes it with the text around it when it stands strictly
// inside the range, as Word wraps every run of a selection: one change, the
// one the reply names, listed once in the session and in the saved file,
// whose acceptance takes it all away (a comment or note whose reference
// went goes with it) and whose rejection brings it all back. At either edge
// of the range it stays, and so does the one change.
TEST(TrackedEdits, ADeletionOverRunsWithoutTextIsOneChange) {
  const std::string field =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
      "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const struct {
    const char* name;
    std::string between;
    std::string shows;  // what the written body holds while it stands
    bool goes = true;   // accepting the deletion takes it away (marks stay, as in Word)
  } kinds[] = {
      {"a field", field, "<w:fldChar w:fldCharType=\"begin\"/>"},
      {"a comment reference", "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>",
       "<w:commentReference w:id=\"0\"/>"},
      {"a note reference", "<w:r><w:footnoteReference w:id=\"1\"/></w:r>", "<w:footnoteReference w:id=\"1\"/>"},
      {"a tab", "<w:r><w:tab/></w:r>", "<w:tab/>"},
      {"a symbol", "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/></w:r>", "<w:sym "},
      {"a break", "<w:r><w:br/></w:r>", "<w:br/>"},
      {"bookmark marks", "<w:bookmarkStart w:id=\"5\" w:name=\"b\"/><w:bookmarkEnd w:id=\"5\"/>",
       "<w:bookmarkStart w:id=\"5\"", false},
  };
  const struct {
    const char* name;
    std::int64_t start, end;
    bool takes;  // the run stands strictly inside the range
    const char* accepted;
  } places[] = {
      {"inside", 0, 4, true, "he tab|Next.|"},
      {"at the start", 2, 6, false, "On tab|Next.|"},
      {"at the end", 0, 2, false, " the tab|Next.|"},
  };
  for (const auto& kind : kinds) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(kind.name) + " " + place.name);
      packagetest::TemporaryRoot root;
      WordDocument document = readWithBetween(root, kind.between);
      const std::int64_t id = deleteTextAsRevision(document, 0, place.start, place.end);
      const std::string written = writtentest::bodyXMLWithoutDates(document);
      EXPECT_EQ(occurrences(written, "<w:del "), 1u) << written;
      const std::size_t opens = written.find("<w:del ");
      const std::size_t at = written.find(kind.shows);
      ASSERT_NE(at, std::string::npos) << written;
      EXPECT_EQ(opens < at && at < written.find("</w:del>"), place.takes) << written;
      // A field's code under a deletion is deleted code.
      EXPECT_EQ(written.find("<w:delInstrText") != std::string::npos, place.takes && kind.between == field)
          << written;
      expectOneDeletionSettlesWhole(document, root, id, nullptr, [&](const WordDocument& settled, bool accept) {
        EXPECT_EQ(visibleTexts(settled), accept ? place.accepted : "On the tab|Next.|");
        const std::string body = writtentest::bodyXMLWithoutDates(settled);
        const bool gone = accept && place.takes && kind.goes;
        EXPECT_EQ(body.find(kind.shows) == std::string::npos, gone) << body;
        EXPECT_EQ(body.find("<w:delInstrText"), std::string::npos) << body;
        const bool comment = kind.between.find("commentReference") != std::string::npos;
        EXPECT_EQ(getCommentsFull(settled).empty(), gone && comment);
        EXPECT_EQ(body.find("<w:commentRangeStart w:id=\"0\"/>") == std::string::npos, gone && comment) << body;
        const bool note = kind.between.find("footnoteReference") != std::string::npos;
        const auto notes = getFootnotes(settled);
        EXPECT_EQ(std::none_of(notes.begin(), notes.end(), [](const NoteInfo& n) { return n.id == 1; }),
                  gone && note);
      });
    }
  }
}

// A field only partly inside the range keeps its characters and code: the
// deletion takes the text around them (its result's too) and parts there,
// each stretch a change of its own in the session as in the saved file.
TEST(TrackedEdits, AFieldPartlyInsideADeletionStaysWhole) {
  packagetest::TemporaryRoot root;
  WordDocument document = readWithBetween(
      root,
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  EXPECT_EQ(visibleTexts(document), "On3 the tab|Next.|");
  deleteTextAsRevision(document, 0, 0, 3);
  const std::string written = writtentest::bodyXMLWithoutDates(document);
  EXPECT_EQ(occurrences(written, "<w:del "), 2u) << written;
  EXPECT_EQ(occurrences(written, "<w:fldChar "), 3u) << written;
  EXPECT_EQ(written.find("<w:delInstrText"), std::string::npos) << written;
  EXPECT_LT(written.find("<w:instrText>"), written.find("<w:delText>3</w:delText>")) << written;
  const std::string path = root.input("partly.docx").string();
  DocxWriter::write(document, path);
  const std::vector<ListedChange> session = listChanges(document);
  const std::vector<ListedChange> saved = listChanges(DocxReader::read(path));
  ASSERT_EQ(session.size(), 2u);
  ASSERT_EQ(saved.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(session[i].id, saved[i].id);
  tryAcceptAllRevisions(document);
  EXPECT_EQ(occurrences(writtentest::bodyXMLWithoutDates(document), "<w:fldChar "), 3u);
}

// A move takes a field standing inside its range along: the move away wraps
// it with the text, one change, and the target holds a copy of it among the
// moved text, so that accepting leaves the field at the target alone and
// rejecting at the source alone. A comment's reference is not put twice: it
// stays where it stands, and the move parts there.
TEST(TrackedEdits, AMoveCarriesAFieldInsideItsRange) {
  packagetest::TemporaryRoot root;
  WordDocument document = readWithBetween(
      root, "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  EXPECT_EQ(moveTextAsRevision(document, 0, 0, 4, 1, 0), std::make_pair(std::int64_t{1}, std::int64_t{2}));
  const std::string written = writtentest::bodyXMLWithoutDates(document);
  EXPECT_EQ(occurrences(written, "<w:moveFrom "), 1u) << written;
  EXPECT_EQ(occurrences(written, "<w:moveTo "), 1u) << written;
  EXPECT_EQ(occurrences(written, "<w:fldChar w:fldCharType=\"begin\"/>"), 2u) << written;
  const std::size_t target = written.find("<w:moveTo ");
  EXPECT_LT(target, written.find("<w:instrText> PAGE </w:instrText>", written.find("</w:moveFrom>"))) << written;
  EXPECT_LT(written.find("<w:t>On</w:t>", target), written.find("<w:fldChar", target)) << written;
  const std::string path = root.input("moved.docx").string();
  DocxWriter::write(document, path);
  for (const WordDocument& from : {document, DocxReader::read(path)}) {
    EXPECT_EQ(listChanges(from).size(), 2u);
    forEachSettlingOfTheMove(from, [&](WordDocument& settled, bool accept, bool) {
      EXPECT_TRUE(listChanges(settled).empty());
      const std::string body = writtentest::bodyXMLWithoutDates(settled);
      EXPECT_EQ(visibleTexts(settled), accept ? "he tab|On tNext.|" : "On the tab|Next.|");
      EXPECT_EQ(occurrences(body, "<w:fldChar w:fldCharType=\"begin\"/>"), 1u) << body;
      const std::size_t second = body.find("</w:p>");
      EXPECT_EQ(body.find("<w:fldChar") > second, accept) << body;
    });
  }
  // The reference stays unmarked between the two stretches of the move away.
  WordDocument referenced = readWithBetween(root, "<w:r><w:commentReference w:id=\"0\"/></w:r>");
  moveTextAsRevision(referenced, 0, 0, 4, 1, 0);
  const std::string kept = writtentest::bodyXMLWithoutDates(referenced);
  EXPECT_EQ(occurrences(kept, "<w:commentReference w:id=\"0\"/>"), 1u) << kept;
  EXPECT_EQ(occurrences(kept, "<w:moveFrom "), 2u) << kept;
  DocxWriter::write(referenced, path);
  EXPECT_EQ(listChanges(DocxReader::read(path)).size(), 3u);
  EXPECT_EQ(listChanges(referenced).size(), 3u);
}

// A tracked deletion over a link or a simple field standing strictly inside
// the range (their text counts no characters of the range) takes it with the
// text around it. A w:del may not hold a link or a field, so the link holds
// a w:del of its own, of the same id, author and date, between the two on
// either side: one change, the one the reply names, listed once in the
// session and in the saved file, that settles whole by its id or with all.
// At either edge of the range the link is outside it and stays as it was.
TEST(TrackedEdits, ADeletionOverALinkOrASimpleFieldIsOneChange) {
  const struct {
    const char* name;
    std::string between;
    const char* inside;  // what the container holds while it stands deleted
    bool emptied = true;  // accepting the deletion leaves it nothing
  } kinds[] = {
      {"a link", "<w:hyperlink w:anchor=\"b\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>LINK</w:t></w:r>"
                 "</w:hyperlink>",
       "<w:hyperlink w:anchor=\"b\"><w:del w:id=\"1\" w:author=\"Tess\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/>"
       "</w:rPr><w:delText xml:space=\"preserve\">LINK</w:delText></w:r></w:del></w:hyperlink>"},
      {"a simple field", "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>LINK</w:t></w:r></w:fldSimple>",
       "<w:fldSimple w:instr=\" PAGE \"><w:del w:id=\"1\" w:author=\"Tess\"><w:r>"
       "<w:delText xml:space=\"preserve\">LINK</w:delText></w:r>"
       "</w:del></w:fldSimple>"},
      {"a link with spelling marks",
       "<w:hyperlink w:anchor=\"b\"><w:proofErr w:type=\"spellStart\"/><w:r><w:t>LI</w:t></w:r>"
       "<w:proofErr w:type=\"spellEnd\"/><w:r><w:t>NK</w:t></w:r></w:hyperlink>",
       "<w:hyperlink w:anchor=\"b\"><w:proofErr w:type=\"spellStart\"/><w:del w:id=\"1\" w:author=\"Tess\"><w:r>"
       "<w:delText xml:space=\"preserve\">LI</w:delText></w:r><w:proofErr w:type=\"spellEnd\"/><w:r>"
       "<w:delText xml:space=\"preserve\">NK</w:delText></w:r></w:del></w:hyperlink>",
       false},
  };
  const struct {
    const char* name;
    std::int64_t start, end;
    bool takes;
    const char* accepted;
    const char* text;  // the change's text, as listed
  } places[] = {
      {"inside", 0, 4, true, "he tab|Next.|", "On t"},
      {"at the start", 2, 6, false, "OnLINK tab|Next.|", " the"},
      {"at the end", 0, 2, false, "LINK the tab|Next.|", "On"},
  };
  for (const auto& kind : kinds) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(kind.name) + " " + place.name);
      packagetest::TemporaryRoot root;
      WordDocument document = readWithBetween(root, kind.between);
      const std::int64_t id = deleteTextAsRevision(document, 0, place.start, place.end);
      ASSERT_EQ(id, 1);
      const std::string written = writtentest::bodyXMLWithoutDates(document);
      EXPECT_EQ(occurrences(written, "<w:del "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(occurrences(written, "<w:del w:id=\"1\" "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(written.find(kind.inside) != std::string::npos, place.takes) << written;
      expectOneDeletionSettlesWhole(document, root, id, place.text, [&](const WordDocument& settled, bool accept) {
        EXPECT_EQ(visibleTexts(settled), accept ? place.accepted : "OnLINK the tab|Next.|");
        const std::string body = writtentest::bodyXMLWithoutDates(settled);
        EXPECT_EQ(body.find("<w:del"), std::string::npos) << body;
        // Emptied by the acceptance, the link or field goes with its text.
        EXPECT_EQ(body.find(kind.between.substr(0, 12)) == std::string::npos, accept && place.takes && kind.emptied)
            << body;
      });
    }
  }
  // Parted before the link by another's insertion, the stretch holding the
  // link takes an id of its own, inside the link too: the saved file lists
  // what the session lists, and each change settles whole by its id.
  packagetest::TemporaryRoot root;
  WordDocument parted = readWithBetween(
      root, "<w:ins w:id=\"9\" w:author=\"B\"><w:r><w:t>X</w:t></w:r></w:ins>" + kinds[0].between);
  deleteTextAsRevision(parted, 0, 1, 5);
  const std::string path = root.input("parted.docx").string();
  DocxWriter::write(parted, path);
  const std::vector<ListedChange> session = listChanges(parted);
  const WordDocument reopened = DocxReader::read(path);
  const std::vector<ListedChange> saved = listChanges(reopened);
  ASSERT_EQ(saved.size(), session.size());
  for (std::size_t i = 0; i < session.size(); ++i) {
    EXPECT_EQ(saved[i].id, session[i].id);
    EXPECT_EQ(saved[i].originalText, session[i].originalText);
  }
  for (const WordDocument& from : {parted, reopened}) {
    for (const bool accept : {true, false}) {
      WordDocument settled = from;
      for (const ListedChange& change : session) {
        if (change.author == "B") continue;
        accept ? acceptRevision(settled, change.id) : rejectRevision(settled, change.id);
      }
      const std::string body = writtentest::bodyXMLWithoutDates(settled);
      EXPECT_EQ(body.find("<w:del"), std::string::npos) << body;
      EXPECT_EQ(visibleTexts(settled), accept ? "Ohe tab|Next.|" : "OnXLINK the tab|Next.|") << body;
    }
  }
}

// A tracked move over a link or a simple field standing strictly inside the
// range takes it along as the deletion does: the link holds a w:moveFrom of
// the move's id between the two on either side, and the target holds a copy
// of the link (same address, its runs only) holding a w:moveTo of the
// arrival's id among the moved text. One pair, the ids the reply names,
// listed as two changes in the session and in the saved file, each
// settling whole by its id or with all: accepted, the link leaves the source;
// rejected, its copy leaves the target. At either edge of the range the link
// stays where it is, unmarked.
TEST(TrackedEdits, AMoveOverALinkOrASimpleFieldIsOnePair) {
  const struct {
    const char* name;
    std::string between;
    const char* opens;    // the container's start tag, as the source and its copy hold it
    bool emptied = true;  // accepting the move leaves the source's nothing
  } kinds[] = {
      {"a link", "<w:hyperlink w:anchor=\"b\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>LINK</w:t></w:r>"
                 "</w:hyperlink>",
       "<w:hyperlink w:anchor=\"b\">"},
      {"a simple field", "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>LINK</w:t></w:r></w:fldSimple>",
       "<w:fldSimple w:instr=\" PAGE \">"},
      {"a link with spelling marks",
       "<w:hyperlink w:anchor=\"b\"><w:proofErr w:type=\"spellStart\"/><w:r><w:t>LI</w:t></w:r>"
       "<w:proofErr w:type=\"spellEnd\"/><w:r><w:t>NK</w:t></w:r></w:hyperlink>",
       "<w:hyperlink w:anchor=\"b\">", false},
  };
  const struct {
    const char* name;
    std::int64_t start, end;
    bool takes;
    const char* accepted;
    const char* text;  // the move's text, as both ends list it
  } places[] = {
      {"inside", 0, 4, true, "he tab|OnLINK tNext.|", "On t"},
      {"at the start", 2, 6, false, "OnLINK tab| theNext.|", " the"},
      {"at the end", 0, 2, false, "LINK the tab|OnNext.|", "On"},
  };
  for (const auto& kind : kinds) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(kind.name) + " " + place.name);
      packagetest::TemporaryRoot root;
      WordDocument document = readWithBetween(root, kind.between);
      ASSERT_EQ(moveTextAsRevision(document, 0, place.start, place.end, 1, 0),
                std::make_pair(std::int64_t{1}, std::int64_t{2}));
      const std::string written = writtentest::bodyXMLWithoutDates(document);
      EXPECT_EQ(occurrences(written, "<w:moveFrom "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(occurrences(written, "<w:moveFrom w:id=\"1\" "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(occurrences(written, "<w:moveTo "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(occurrences(written, "<w:moveTo w:id=\"2\" "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(occurrences(written, kind.opens), place.takes ? 2u : 1u) << written;
      if (place.takes) {
        const std::size_t target = written.find("</w:p>");
        const std::size_t copy = written.find(kind.opens, target);
        ASSERT_NE(copy, std::string::npos) << written;
        EXPECT_EQ(written.find(std::string(kind.opens) + "<w:moveTo w:id=\"2\" ", target), copy) << written;
        EXPECT_EQ(written.find("<w:proofErr", target), std::string::npos) << written;
      }
      const std::string path = root.input("moved.docx").string();
      DocxWriter::write(document, path);
      for (const WordDocument& from : {document, DocxReader::read(path)}) {
        const std::vector<ListedChange> listed = listChanges(from);
        ASSERT_EQ(listed.size(), 2u);
        // Each end lists the move's text whole, as the reply's ids name it.
        for (const ListedChange& end : listed) {
          EXPECT_EQ(end.id == 1 ? end.originalText : end.newText, place.text) << end.type;
        }
        forEachSettlingOfTheMove(from, [&](WordDocument& settled, bool accept, bool) {
          EXPECT_TRUE(listChanges(settled).empty());
          EXPECT_EQ(visibleTexts(settled), accept ? place.accepted : "OnLINK the tab|Next.|");
          const std::string body = writtentest::bodyXMLWithoutDates(settled);
          EXPECT_EQ(body.find("<w:move"), std::string::npos) << body;
          // The source's keeps the spelling mark standing before its runs, as a deletion leaves it.
          EXPECT_EQ(occurrences(body, kind.opens), accept && place.takes && !kind.emptied ? 2u : 1u) << body;
        });
      }
    }
  }
}

// A tracked deletion over a smart tag or an equation standing strictly
// inside the range is one change too: the smart tag (after its properties)
// or the equation holds a w:del of the same id, author and date around all
// it holds (a w:del may not hold an equation; a run's text in it becomes
// deleted text, an equation's stays as it is), listed once in the session
// and in the saved file and settled whole: accepted, the emptied smart tag
// or equation goes; rejected, it is as read. At the range's edge it stays.
TEST(TrackedEdits, ADeletionOverASmartTagOrAnEquationIsOneChange) {
  const std::string m = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
  const std::string math = "<m:r><m:t>x</m:t></m:r><m:sSup><m:e><m:r><m:t>y</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t>"
                           "</m:r></m:sup></m:sSup>";
  const struct {
    const char* name;
    std::string between;
    std::string inside;  // what it holds while it stands deleted
    const char* shown;   // its text, as the paragraph shows it
  } kinds[] = {
      {"a smart tag",
       "<w:smartTag w:uri=\"urn:s\" w:element=\"place\"><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\"/>"
       "</w:smartTagPr><w:r><w:t>TAG</w:t></w:r></w:smartTag>",
       "<w:smartTag w:uri=\"urn:s\" w:element=\"place\"><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\"/>"
       "</w:smartTagPr><w:del w:id=\"1\" w:author=\"Tess\"><w:r><w:delText>TAG</w:delText></w:r></w:del></w:smartTag>",
       "TAG"},
      {"nested smart tags",
       "<w:smartTag w:uri=\"urn:s\" w:element=\"place\"><w:smartTag w:uri=\"urn:s\" w:element=\"PlaceName\"><w:r>"
       "<w:t>TAG</w:t></w:r></w:smartTag></w:smartTag>",
       "<w:smartTag w:uri=\"urn:s\" w:element=\"place\"><w:del w:id=\"1\" w:author=\"Tess\"><w:smartTag w:uri=\"urn:s\" "
       "w:element=\"PlaceName\"><w:r><w:delText>TAG</w:delText></w:r></w:smartTag></w:del></w:smartTag>",
       "TAG"},
      {"an equation", "<m:oMath" + m + ">" + math + "</m:oMath>",
       "<m:oMath" + m + "><w:del w:id=\"1\" w:author=\"Tess\">" + math + "</w:del></m:oMath>", "xy2"},
      {"a display equation", "<m:oMathPara" + m + "><m:oMath>" + math + "</m:oMath></m:oMathPara>",
       "<m:oMathPara" + m + "><m:oMath><w:del w:id=\"1\" w:author=\"Tess\">" + math + "</w:del></m:oMath></m:oMathPara>",
       "xy2"},
  };
  const struct {
    const char* name;
    std::int64_t start, end;
    bool takes;
    const char* text;
  } places[] = {
      {"inside", 0, 4, true, "On t"},
      {"at the start", 2, 6, false, " the"},
  };
  for (const auto& kind : kinds) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(kind.name) + " " + place.name);
      packagetest::TemporaryRoot root;
      WordDocument document = readWithBetween(root, kind.between);
      const std::int64_t id = deleteTextAsRevision(document, 0, place.start, place.end);
      ASSERT_EQ(id, 1);
      const std::string written = writtentest::bodyXMLWithoutDates(document);
      EXPECT_EQ(occurrences(written, "<w:del w:id=\"1\" "), place.takes ? 3u : 1u) << written;
      EXPECT_EQ(written.find(kind.inside) != std::string::npos, place.takes) << written;
      expectOneDeletionSettlesWhole(document, root, id, place.text, [&](const WordDocument& settled, bool accept) {
        const std::string body = writtentest::bodyXMLWithoutDates(settled);
        EXPECT_EQ(body.find("<w:del"), std::string::npos) << body;
        const std::string kept = kind.between.substr(0, 12);
        EXPECT_EQ(body.find(kept) == std::string::npos, accept && place.takes) << body;
        if (!accept) {
          EXPECT_NE(body.find(kind.between), std::string::npos) << body;
        }
      });
    }
  }
}

// A move over a picture takes it along: the move away wraps it with the
// text, one change, and the target holds a copy of it among the moved text
// under a drawing id of its own (two drawings of a package never share
// one), its other bytes as read. Accepting leaves the copy at the target
// alone, rejecting the picture at the source alone, as it was read.
TEST(TrackedEdits, AMoveCarriesAPictureUnderADrawingIdOfItsOwn) {
  const std::string drawing =
      "<w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"4\" name=\"Picture 4\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
      "name=\"a.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId9\"/></pic:blipFill>"
      "<pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  std::string copy = drawing;
  copy.replace(copy.find("id=\"4\""), 6, "id=\"5\"");
  packagetest::TemporaryRoot root;
  WordDocument document = readWithBetween(root, "<w:r>" + drawing + "</w:r>");
  EXPECT_EQ(moveTextAsRevision(document, 0, 0, 4, 1, 0), std::make_pair(std::int64_t{1}, std::int64_t{2}));
  const std::string written = writtentest::bodyXMLWithoutDates(document);
  EXPECT_EQ(occurrences(written, "<w:moveFrom "), 1u) << written;
  EXPECT_EQ(occurrences(written, "<w:moveTo "), 1u) << written;
  const std::size_t from = written.find(drawing);
  ASSERT_NE(from, std::string::npos) << written;
  EXPECT_LT(written.find("<w:moveFrom "), from);
  EXPECT_LT(from, written.find("</w:moveFrom>"));
  const std::size_t to = written.find(copy);
  ASSERT_NE(to, std::string::npos) << written;
  EXPECT_LT(written.find("<w:moveTo "), to);
  EXPECT_LT(to, written.find("</w:moveTo>"));
  const std::string path = root.input("moved.docx").string();
  DocxWriter::write(document, path);
  for (const WordDocument& read : {document, DocxReader::read(path)}) {
    EXPECT_EQ(listChanges(read).size(), 2u);
    forEachSettlingOfTheMove(read, [&](WordDocument& settled, bool accept, bool) {
      EXPECT_TRUE(listChanges(settled).empty());
      EXPECT_EQ(visibleTexts(settled), accept ? "he tab|On tNext.|" : "On the tab|Next.|");
      const std::string body = writtentest::bodyXMLWithoutDates(settled);
      EXPECT_EQ(occurrences(body, "<w:drawing "), 1u) << body;
      const std::size_t at = body.find(accept ? copy : drawing);
      ASSERT_NE(at, std::string::npos) << body;
      EXPECT_EQ(at > body.find("</w:p>"), accept) << body;
    });
  }
}

// A move over a smart tag or an equation takes it along as a move over a
// link does: the source's holds a w:moveFrom of the move's id, the target a
// copy holding a w:moveTo of the arrival's id. One pair, listed as two
// changes in the session and in the saved file; settled, one of the two
// stands: the copy at the target when accepted, the source's as read when
// rejected. One holding a bookmark is left where it is, as its copy would
// repeat the bookmark's name.
TEST(TrackedEdits, AMoveOverASmartTagOrAnEquationIsOnePair) {
  const std::string m = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
  const struct {
    const char* name;
    std::string between;
    std::string opens;
    bool takes = true;
  } kinds[] = {
      {"a smart tag",
       "<w:smartTag w:uri=\"urn:s\" w:element=\"place\"><w:smartTagPr><w:attr w:name=\"n\" w:val=\"v\"/>"
       "</w:smartTagPr><w:r><w:t>TAG</w:t></w:r></w:smartTag>",
       "<w:smartTag "},
      {"an equation", "<m:oMath" + m + "><m:r><m:t>x</m:t></m:r></m:oMath>", "<m:oMath" + m},
      {"an equation holding a bookmark",
       "<m:oMath" + m + "><m:r><m:t>x</m:t></m:r><w:bookmarkStart w:id=\"7\" w:name=\"b\"/><w:bookmarkEnd w:id=\"7\"/>"
       "</m:oMath>",
       "<m:oMath" + m, false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    packagetest::TemporaryRoot root;
    WordDocument document = readWithBetween(root, kind.between);
    ASSERT_EQ(moveTextAsRevision(document, 0, 0, 4, 1, 0), std::make_pair(std::int64_t{1}, std::int64_t{2}));
    const std::string written = writtentest::bodyXMLWithoutDates(document);
    EXPECT_EQ(occurrences(written, "<w:moveFrom w:id=\"1\" "), kind.takes ? 3u : 1u) << written;
    EXPECT_EQ(occurrences(written, "<w:moveTo w:id=\"2\" "), kind.takes ? 3u : 1u) << written;
    EXPECT_EQ(occurrences(written, kind.opens), kind.takes ? 2u : 1u) << written;
    const std::string path = root.input("moved.docx").string();
    DocxWriter::write(document, path);
    for (const WordDocument& from : {document, DocxReader::read(path)}) {
      EXPECT_EQ(listChanges(from).size(), kind.takes ? 2u : 3u);
      if (!kind.takes) continue;
      forEachSettlingOfTheMove(from, [&](WordDocument& settled, bool accept, bool) {
        EXPECT_TRUE(listChanges(settled).empty());
        const std::string body = writtentest::bodyXMLWithoutDates(settled);
        EXPECT_EQ(body.find("<w:move"), std::string::npos) << body;
        EXPECT_EQ(occurrences(body, kind.opens), 1u) << body;
        EXPECT_EQ(body.find(kind.opens) > body.find("</w:p>"), accept) << body;
        if (!accept) {
          EXPECT_NE(body.find(kind.between), std::string::npos) << body;
        }
      });
    }
  }
}

// A move over a shape takes it along as it takes a picture: the target holds
// a copy under ids of its own, a drawing id (wp:docPr) past every one of the
// package and a VML shape id (o:spid, or the shape's id of that form) past
// every one too, its other bytes as read; settled, one of the two stands. A
// chart (whose part a copy would share) or a text box (whose paragraphs
// would stand twice) stays where it is, unmarked.
TEST(TrackedEdits, AMoveCarriesAShapeUnderIdsOfItsOwn) {
  const std::string wp = "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
  const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const std::string wps = "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";
  const std::string vml = "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
  const auto drawing = [&](const std::string& id, const std::string& data) {
    return "<w:drawing><wp:inline " + wp + "><wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"" + id +
           "\" name=\"Shape\"/><a:graphic " + a + ">" + data + "</a:graphic></wp:inline></w:drawing>";
  };
  const auto shape = [&](const std::string& box) {
    return "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp " + wps +
           "><wps:cNvSpPr/><wps:spPr/>" + box + "<wps:bodyPr/></wps:wsp></a:graphicData>";
  };
  const auto rect = [&](const std::string& ids) { return "<w:pict><v:rect " + vml + " " + ids + " style=\"width:9pt\"/></w:pict>"; };
  const struct {
    const char* name;
    std::string object;  // the run's content as read
    std::string copy;    // the copy's, at the target; empty when it stays
  } kinds[] = {
      {"a shape", drawing("4", shape("")), drawing("5", shape(""))},
      {"alternate content",
       "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" " + wps +
           "><mc:Choice Requires=\"wps\">" + drawing("4", shape("")) + "</mc:Choice><mc:Fallback>" +
           rect("id=\"_x0000_s1026\"") + "</mc:Fallback></mc:AlternateContent>",
       "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" " + wps +
           "><mc:Choice Requires=\"wps\">" + drawing("5", shape("")) + "</mc:Choice><mc:Fallback>" +
           rect("id=\"_x0000_s1027\"") + "</mc:Fallback></mc:AlternateContent>"},
      {"a VML shape", rect("id=\"Rectangle 2\" o:spid=\"_x0000_s1026\""),
       rect("id=\"Rectangle 2\" o:spid=\"_x0000_s1027\"")},
      {"a chart",
       drawing("4", "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
                    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/>"
                    "</a:graphicData>"),
       ""},
      {"a text box", drawing("4", shape("<wps:txbx><w:txbxContent><w:p><w:r><w:t>In</w:t></w:r></w:p>"
                                        "</w:txbxContent></wps:txbx>")),
       ""},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    packagetest::TemporaryRoot root;
    WordDocument document = readWithBetween(root, "<w:r>" + kind.object + "</w:r>");
    EXPECT_EQ(moveTextAsRevision(document, 0, 0, 4, 1, 0), std::make_pair(std::int64_t{1}, std::int64_t{2}));
    const bool carried = !kind.copy.empty();
    const std::string written = writtentest::bodyXMLWithoutDates(document);
    EXPECT_EQ(occurrences(written, "<w:moveFrom "), carried ? 1u : 2u) << written;
    EXPECT_EQ(occurrences(written, "<w:moveTo "), 1u) << written;
    const std::size_t from = written.find(kind.object);
    ASSERT_NE(from, std::string::npos) << written;
    EXPECT_EQ(written.find(kind.object, from + 1), std::string::npos) << written;
    EXPECT_EQ(from > written.find("<w:moveFrom ") && from < written.find("</w:moveFrom>"), carried) << written;
    if (carried) {
      const std::size_t to = written.find(kind.copy);
      ASSERT_NE(to, std::string::npos) << written;
      EXPECT_LT(written.find("<w:moveTo "), to);
      EXPECT_LT(to, written.find("</w:moveTo>"));
    }
    const std::string path = root.input("moved.docx").string();
    DocxWriter::write(document, path);
    for (const WordDocument& read : {document, DocxReader::read(path)}) {
      EXPECT_EQ(listChanges(read).size(), carried ? 2u : 3u);
      if (!carried) continue;
      forEachSettlingOfTheMove(read, [&](WordDocument& settled, bool accept, bool) {
        EXPECT_TRUE(listChanges(settled).empty());
        EXPECT_EQ(visibleTexts(settled), accept ? "he tab|On tNext.|" : "On the tab|Next.|");
        const std::string body = writtentest::bodyXMLWithoutDates(settled);
        const std::string& standing = accept ? kind.copy : kind.object;
        const std::size_t at = body.find(standing);
        ASSERT_NE(at, std::string::npos) << body;
        EXPECT_EQ(body.find(accept ? kind.object : kind.copy), std::string::npos) << body;
        EXPECT_EQ(at > body.find("</w:p>"), accept) << body;
      });
    }
  }
}

// A move over a note's reference takes it along: the source's reference goes
// into the move away, and the target holds a reference to a copy of the note
// under an id of its own (its text as read), so that settling leaves one
// note: accepted, the copy at the target; rejected, the note as read at the
// source. A note whose copy would repeat a bookmark's name stays with its
// reference, unmarked.
TEST(TrackedEdits, AMoveCarriesANoteUnderAnIdOfItsOwn) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const struct {
    const char* name;
    std::string note;  // the content of footnote 1
    bool carried;
  } kinds[] = {
      {"a note of text", "<w:p><w:r><w:t>Note</w:t></w:r></w:p>", true},
      {"a note holding a bookmark",
       "<w:p><w:bookmarkStart w:id=\"8\" w:name=\"n\"/><w:r><w:t>Note</w:t></w:r><w:bookmarkEnd w:id=\"8\"/></w:p>", false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    packagetest::TemporaryRoot root;
    const std::string body = "<w:p><w:r><w:t>On</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t "
                             "xml:space=\"preserve\"> the tab</w:t></w:r></w:p><w:p><w:r><w:t>Next.</w:t></w:r></w:p>";
    packagetest::Package package = packagetest::Package::minimal(body);
    package.set("word/footnotes.xml",
                "<w:footnotes " + ns + "><w:footnote w:id=\"1\">" + kind.note + "</w:footnote></w:footnotes>");
    WordDocument document = DocxReader::read(package.writeTo(root.input("noted.docx")));
    enableTrackChanges(document, "Tess");
    EXPECT_EQ(moveTextAsRevision(document, 0, 0, 4, 1, 0), std::make_pair(std::int64_t{1}, std::int64_t{2}));
    const std::string written = writtentest::bodyXMLWithoutDates(document);
    EXPECT_EQ(occurrences(written, "<w:moveFrom "), kind.carried ? 1u : 2u) << written;
    EXPECT_EQ(occurrences(written, "<w:footnoteReference w:id=\"1\"/>"), 1u) << written;
    EXPECT_EQ(occurrences(written, "<w:footnoteReference w:id=\"2\"/>"), kind.carried ? 1u : 0u) << written;
    if (kind.carried) {
      const std::size_t copy = written.find("<w:footnoteReference w:id=\"2\"/>");
      EXPECT_LT(written.find("<w:moveTo "), copy) << written;
      EXPECT_LT(copy, written.find("</w:moveTo>")) << written;
      const std::vector<NoteInfo> notes = getFootnotes(document);
      ASSERT_EQ(notes.size(), 2u);
      EXPECT_EQ(notes[1].id, 2);
      EXPECT_EQ(notes[1].text, "Note");
    }
    const std::string path = root.input("moved.docx").string();
    DocxWriter::write(document, path);
    for (const WordDocument& read : {document, DocxReader::read(path)}) {
      EXPECT_EQ(listChanges(read).size(), kind.carried ? 2u : 3u);
      EXPECT_EQ(getFootnotes(read).size(), kind.carried ? 2u : 1u);
      if (!kind.carried) continue;
      forEachSettlingOfTheMove(read, [&](WordDocument& settled, bool accept, bool) {
        EXPECT_TRUE(listChanges(settled).empty());
        const std::vector<NoteInfo> notes = getFootnotes(settled);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].id, accept ? 2 : 1);
        EXPECT_EQ(notes[0].text, "Note");
        const std::string settledBody = writtentest::bodyXMLWithoutDates(settled);
        const std::string reference = std::string("<w:footnoteReference w:id=\"") + (accept ? "2" : "1") + "\"/>";
        const std::size_t at = settledBody.find(reference);
        ASSERT_NE(at, std::string::npos) << settledBody;
        EXPECT_EQ(at > settledBody.find("</w:p>"), accept) << settledBody;
      });
    }
  }
}

}  // namespace tracked_edits_test
}  // namespace tessaro
