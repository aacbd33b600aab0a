#include "tessaro/operations/RevisionReview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/errors/RevisionError.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/models/Table.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/CommentOperations.h"
#include "tessaro/operations/ListOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/WrittenText.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace revision_review_test {

WordDocument tracked(std::vector<std::string> texts) {
  WordDocument document;
  for (const auto& text : texts) document.appendParagraph(Paragraph(text));
  enableTrackChanges(document, "Tess");
  document.modifiedParts.clear();
  return document;
}

const Paragraph& paragraph(const WordDocument& document, std::size_t at) {
  return *document.body.children.get()[at].asParagraph();
}

// The visible runs' texts of a paragraph, with "*" after a marked run.
std::string shown(const Paragraph& p) {
  std::string out;
  for (const Run* run : p.runs()) out += run->text + (run->revisionId || run->extras->formatChangeRevisionId ? "*|" : "|");
  return out;
}

bool noMarksLeft(const WordDocument& document) {
  for (const auto& child : document.body.children.get()) {
    const Paragraph* p = child.asParagraph();
    if (!p) continue;
    if (!p->extras->revisions.empty() || p->extras->paragraphFormatChangeRevisionId) return false;
    for (const Run* run : p->runs()) {
      if (run->revisionId || run->extras->formatChangeRevisionId) return false;
    }
  }
  return document.revisions.revisions.get().empty();
}

TEST(RevisionReview, EveryTrackedKindAcceptedAndRejected) {
  RunProperties bold;
  bold.bold = true;
  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  struct Case {
    const char* name;
    std::function<void(WordDocument&)> edit;
    std::string accepted0, accepted1, rejected0, rejected1;
  };
  const Case cases[] = {
      {"insert", [](WordDocument& d) { insertTextAsRevision(d, "ab", 0, 2); }, "ab|ab|cd|", "xyz|", "ab|cd|",
       "xyz|"},
      {"delete", [](WordDocument& d) { deleteTextAsRevision(d, 0, 1, 3); }, "a|d|", "xyz|", "a|bc|d|", "xyz|"},
      {"move",
       [](WordDocument& d) {
         moveTextAsRevision(d, 0, 0, 2, 1, 3);
       },
       "cd|", "xyz|ab|", "ab|cd|", "xyz|"},
      {"run format", [&](WordDocument& d) { applyRunPropertiesAsRevision(d, 1, 0, bold); }, "abcd|", "xyz|", "abcd|",
       "xyz|"},
      {"paragraph format", [&](WordDocument& d) { applyParagraphPropertiesAsRevision(d, 0, centred); }, "abcd|",
       "xyz|", "abcd|", "xyz|"},
  };
  for (const Case& c : cases) {
    for (const bool accept : {true, false}) {
      WordDocument document = tracked({"abcd", "xyz"});
      c.edit(document);
      document.modifiedParts.clear();
      if (accept) {
        tryAcceptAllRevisions(document);
      } else {
        tryRejectAllRevisions(document);
      }
      EXPECT_EQ(shown(paragraph(document, 0)), accept ? c.accepted0 : c.rejected0) << c.name << accept;
      EXPECT_EQ(shown(paragraph(document, 1)), accept ? c.accepted1 : c.rejected1) << c.name << accept;
      EXPECT_TRUE(noMarksLeft(document)) << c.name << accept;
      EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/document.xml"});
      const Paragraph& first = paragraph(document, 0);
      const Paragraph& second = paragraph(document, 1);
      EXPECT_EQ(first.properties.alignment.has_value(), accept && std::string(c.name) == "paragraph format");
      EXPECT_EQ(second.runs()[0]->properties.bold.isOn(), accept && std::string(c.name) == "run format");
    }
  }
}

// The list item's numbering went with its old properties when the new ones
// were accepted: the saved file no longer names that list, so the session
// must not hold it in use either (gc_orphan_numbering of the session kept
// the instance, that of the file read again removed it).
TEST(RevisionReview, AnAcceptedParagraphFormatChangeKeepsNoOldPropertiesBehind) {
  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all" : "one");
    WordDocument document;
    const std::int64_t list = insertBulletList(document, {"item"}, std::nullopt);
    enableTrackChanges(document, "Tess");
    const std::int64_t id = applyParagraphPropertiesAsRevision(document, 0, centred);
    if (all) {
      tryAcceptAllRevisions(document);
    } else {
      acceptRevision(document, id);
    }
    EXPECT_FALSE(paragraph(document, 0).extras->previousProperties);
    EXPECT_TRUE(noMarksLeft(document));
    EXPECT_EQ(gcOrphanNumbering(document), std::vector<std::int64_t>{list});
  }
}

TEST(RevisionReview, RejectedInsertionRemovesOnlyItsOwnRun) {
  WordDocument document = tracked({"abab"});
  const std::int64_t id = insertTextAsRevision(document, "ab", 0, 2);
  rejectRevision(document, id);
  EXPECT_EQ(shown(paragraph(document, 0)), "ab|ab|");
}

TEST(RevisionReview, ParagraphIsFoundByTheRevisionWhenItsIndexIsStale) {
  WordDocument document = tracked({"keep", "abcd"});
  const std::int64_t id = insertTextAsRevision(document, "X", 1, 0);
  document.insertParagraph(Paragraph(std::string("new")), 0);
  rejectRevision(document, id);
  EXPECT_EQ(shown(paragraph(document, 2)), "abcd|");
  EXPECT_TRUE(noMarksLeft(document));
}

// Settling a deletion nested in an insertion takes its text out of the
// insertion's record too, whether the stored paragraph index still names its
// paragraph or went stale (paragraphs put before it since), as a reading of
// the saved file lists it.
TEST(RevisionReview, SettlingADeletionNestedInAnInsertionRewordsItWhereverItStands) {
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale);
    WordDocument document = tracked({"Hello world"});
    const std::int64_t insertion = insertTextAsRevision(document, " margin", 0, 5);
    const std::int64_t deletion = deleteTextAsRevision(document, 0, 10, 12);
    if (stale) document.insertParagraph(Paragraph(std::string("First")), 0);
    acceptRevision(document, deletion);
    const std::vector<ListedChange> changes = listChanges(document);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, insertion);
    EXPECT_EQ(changes[0].newText, " marg");
  }
}

TEST(RevisionReview, RunsInsideHyperlinksAreResolved) {
  WordDocument document = tracked({"a"});
  Hyperlink link = Hyperlink::internal("h1", "linked", "mark");
  link.runs[0].revisionId = 4;
  document.body.children[0].editParagraph()->children.push_back(link);
  document.revisions.revisions.push_back(Revision::make(4, RevisionType::insertion, "A", 0, std::nullopt, "linked", {}));
  WordDocument rejected = document;
  rejectRevision(rejected, 4);
  EXPECT_EQ(paragraph(rejected, 0).getText(), "a");
  acceptRevision(document, 4);
  EXPECT_EQ(paragraph(document, 0).getText(), "alinked");
  EXPECT_FALSE(paragraph(document, 0).children[1].as<Hyperlink>()->runs[0].revisionId);
}

TEST(RevisionReview, FailuresLeaveTheDocumentAsItWas) {
  WordDocument document = tracked({"abcd"});
  // Records whose change is held nowhere the model can reach.
  document.revisions.revisions.push_back(Revision::make(4, RevisionType::insertion, "A", 7, std::nullopt, "gone", {}));
  Revision inHeader = Revision::make(9, RevisionType::formatChange, "A", 0, std::nullopt, std::nullopt, {});
  inHeader.source = RevisionSource::header("removed");
  document.revisions.revisions.push_back(inHeader);
  document.revisions.revisions.push_back(Revision::make(12, RevisionType::deletion, "A", 0, "", std::nullopt, {}));
  const WordDocument before = document;
  for (const std::int64_t id : {4, 9, 77}) {
    for (const bool accept : {true, false}) {
      WordDocument copy = before;
      try {
        accept ? acceptRevision(copy, id) : rejectRevision(copy, id);
        ADD_FAILURE() << id;
      } catch (const RevisionError& error) {
        EXPECT_EQ(std::string(error.what()), "Revision with id " + std::to_string(id) + " not found");
      }
      EXPECT_TRUE(copy == before);
      EXPECT_TRUE(copy.modifiedParts.empty());
    }
  }
  try {
    tryAcceptAllRevisions(document);
    ADD_FAILURE();
  } catch (const RevisionError& error) {
    EXPECT_EQ(std::string(error.what()), "Partial revision failure: 2 revision(s) failed (ids: [9, 4])");
    EXPECT_EQ(error.ids(), (std::vector<std::int64_t>{9, 4}));
  }
  // 12 was resolved; the two failures stay listed.
  ASSERT_EQ(document.revisions.revisions.size(), 2u);
  acceptAllRevisions(document);
  EXPECT_EQ(document.revisions.revisions.size(), 2u);
}

TEST(RevisionReview, FormatChangeOfAMissingNoteParagraphStillResolves) {
  WordDocument document;
  Revision change = Revision::make(3, RevisionType::formatChange, "A", 40, std::nullopt, std::nullopt, {});
  change.source = RevisionSource::footnote(1);
  document.revisions.revisions.push_back(change);
  acceptRevision(document, 3);
  EXPECT_TRUE(document.revisions.revisions.get().empty());
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/footnotes.xml"});
}

TEST(RevisionReview, KeptWrappers) {
  const std::string wrapper =
      "<w:ins w:id=\"5\" w:author=\"A\"><w:hyperlink w:anchor=\"x\"><w:r><w:t>in</w:t></w:r></w:hyperlink></w:ins>";
  const auto build = [&](const std::string& xml) {
    WordDocument document = tracked({"a"});
    document.body.children[0].editParagraph()->children.push_back(RawElement{"ins", xml});
    Revision r = Revision::make(5, RevisionType::insertion, "A", 0, std::nullopt, "in", {});
    r.isMixedContentWrapper = true;
    document.revisions.revisions.push_back(r);
    return document;
  };
  WordDocument accepted = build(wrapper);
  acceptRevision(accepted, 5);
  const RawElement* raw = paragraph(accepted, 0).children.back().as<RawElement>();
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->xml, "<w:hyperlink w:anchor=\"x\"><w:r><w:t>in</w:t></w:r></w:hyperlink>");

  WordDocument rejected = build(wrapper);
  rejectRevision(rejected, 5);
  EXPECT_EQ(paragraph(rejected, 0).children.size(), 1u);
  EXPECT_TRUE(rejected.revisions.revisions.get().empty());

  WordDocument other = build("<w:ins w:id=\"15\" w:author=\"A\"><w:r/></w:ins>");
  EXPECT_THROW(acceptRevision(other, 5), RevisionError);
  EXPECT_EQ(paragraph(other, 0).children.size(), 2u);
}

// An author holding ">" (legal unescaped in a value) before the id does
// not end the wrapper's start tag: the change is found and settled.
TEST(RevisionReview, AKeptWrapperWhoseAuthorHoldsAnAngleBracketSettles) {
  const std::string inner = "<w:hyperlink w:anchor=\"x\"><w:r><w:t>in</w:t></w:r></w:hyperlink>";
  const struct {
    const char* name;
    void (*settle)(WordDocument&, std::int64_t);
    std::size_t children;
  } cases[] = {
      {"accepted", [](WordDocument& d, std::int64_t id) { acceptRevision(d, id); }, 2},
      {"rejected", [](WordDocument& d, std::int64_t id) { rejectRevision(d, id); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = tracked({"a"});
    document.body.children[0].editParagraph()->children.push_back(
        RawElement{"ins", "<w:ins w:author=\"A>B\" w:id=\"5\">" + inner + "</w:ins>"});
    Revision r = Revision::make(5, RevisionType::insertion, "A>B", 0, std::nullopt, "in", {});
    r.isMixedContentWrapper = true;
    document.revisions.revisions.push_back(r);
    ASSERT_NO_THROW(c.settle(document, 5));
    EXPECT_EQ(paragraph(document, 0).children.size(), c.children);
    if (c.children == 2) {
      const RawElement* raw = paragraph(document, 0).children.back().as<RawElement>();
      ASSERT_TRUE(raw);
      EXPECT_EQ(raw->xml, inner);
    }
    EXPECT_TRUE(document.revisions.revisions.get().empty());
  }
}

TEST(RevisionReview, RejectedRevisionInATableCellIsGoneFromTheSavedPackage) {
  packagetest::TemporaryRoot root;
  const std::string body =
      "<w:p><w:r><w:t>before</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p>"
      "<w:p><w:ins w:id=\"8\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>added</w:t></w:r></w:ins>"
      "<w:r><w:t>kept</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
  const std::string path = packagetest::Package::minimal(body).writeTo(root.input("cell.docx"));
  WordDocument document = DocxReader::read(path);
  ASSERT_EQ(getRevisions(document).size(), 1u);
  rejectRevision(document, 8);
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  const std::string xml = DocxWriter::documentXML(DocxReader::read(saved));
  EXPECT_EQ(xml.find("added"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("w:ins"), std::string::npos) << xml;
  EXPECT_NE(xml.find("kept"), std::string::npos) << xml;
  EXPECT_TRUE(DocxReader::read(saved).revisions.revisions.get().empty());
}

// A record is settled in the paragraph its index names; the same record
// with an index that names no paragraph is looked for through the whole
// part. Both must leave the same document, wherever the paragraph stands
// in the flat numbering (cells, nested tables, content controls).
std::string insertion(int id, const std::string& text) {
  return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>" + text +
         "</w:t></w:r></w:ins>";
}
std::string deletion(int id, const std::string& text) {
  return "<w:del w:id=\"" + std::to_string(id) + "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>" +
         text + "</w:delText></w:r></w:del>";
}
std::string para(const std::string& content) { return "<w:p><w:r><w:t>p</w:t></w:r>" + content + "</w:p>"; }
std::string cell(const std::string& content) { return "<w:tc>" + content + "</w:tc>"; }
std::string table(const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; }
std::string row(const std::string& cells) { return "<w:tr>" + cells + "</w:tr>"; }
std::string control(const std::string& content) { return "<w:sdt><w:sdtContent>" + content + "</w:sdtContent></w:sdt>"; }

TEST(RevisionReview, SettlingAtTheIndexedParagraphGivesWhatTheWholeWalkGives) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"top-level paragraphs", para("") + para(insertion(1, "a")) + para(deletion(2, "b"))},
      {"cell after cell",
       para("") + table(row(cell(para("") + para(insertion(1, "a"))) + cell(para(deletion(2, "b"))))) +
           para(insertion(3, "c"))},
      {"nested table after the cell's own paragraphs",
       table(row(cell(table(row(cell(para(insertion(1, "a"))))) + para(deletion(2, "b"))) + cell(para(insertion(3, "c"))))) +
           para(deletion(4, "d"))},
      {"content control among blocks and in a cell",
       para(insertion(1, "a")) + control(para("") + para(deletion(2, "b"))) +
           table(row(cell(control(para(insertion(3, "c"))) + para(deletion(4, "d"))))) + para(insertion(5, "e"))},
      {"table inside a content control",
       control(para("") + table(row(cell(para(insertion(1, "a")) + para(deletion(2, "b")))))) + para(insertion(3, "c"))},
  };
  for (const Case& c : cases) {
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("flat.docx"));
    const WordDocument read = DocxReader::read(path);
    ASSERT_FALSE(read.revisions.revisions.get().empty()) << c.name;
    for (const Revision& record : read.revisions.revisions.get()) {
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", revision " + std::to_string(record.id) + (accept ? " accepted" : " rejected"));
        WordDocument indexed = read;
        WordDocument walked = read;
        const auto at = std::find_if(walked.revisions.revisions.get().begin(), walked.revisions.revisions.get().end(),
                                     [&](const Revision& r) { return r.id == record.id; });
        Revision stale = *at;
        stale.paragraphIndex = 1'000'000;
        walked.revisions.revisions.erase(static_cast<std::size_t>(at - walked.revisions.revisions.get().begin()));
        walked.revisions.revisions.push_back(stale);
        (accept ? acceptRevision : rejectRevision)(indexed, record.id);
        (accept ? acceptRevision : rejectRevision)(walked, record.id);
        EXPECT_EQ(DocxWriter::documentXML(indexed), DocxWriter::documentXML(walked));
        std::vector<std::int64_t> left;
        for (const Revision& r : indexed.revisions.revisions.get()) left.push_back(r.id);
        std::vector<std::int64_t> leftWalked;
        for (const Revision& r : walked.revisions.revisions.get()) leftWalked.push_back(r.id);
        std::sort(left.begin(), left.end());
        std::sort(leftWalked.begin(), leftWalked.end());
        EXPECT_EQ(left, leftWalked);
        EXPECT_EQ(std::count(left.begin(), left.end(), record.id), 0);
      }
    }
  }
}

// Settling every record in one pass notes each record against its paragraph
// and settles each paragraph once, in one walk; settling the records one at
// a time, in the order the pass takes them (from the last to the first),
// settles each paragraph once per record. Both must leave the same document
// and the same records, whatever marks a paragraph holds together.
std::string formatChanged(int id, const std::string& text) {
  return "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"" + std::to_string(id) +
         "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr><w:t>" + text + "</w:t></w:r>";
}
std::string wrapped(const char* name, int id, const std::string& runs) {
  return std::string("<w:") + name + " w:id=\"" + std::to_string(id) + "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">" +
         runs + "</w:" + name + ">";
}
std::string deletedAndFormatChanged(int id, int formatId, const std::string& text) {
  return wrapped("del", id,
                 "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"" + std::to_string(formatId) +
                     "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr><w:delText>" + text +
                     "</w:delText></w:r>");
}
std::string centredWithChange(int id, const std::string& content) {
  return "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"" + std::to_string(id) +
         "\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:pPr/></w:pPrChange></w:pPr>" + content + "</w:p>";
}

TEST(RevisionReview, SettlingAllInOneWalkGivesWhatSettlingEachRecordGives) {
  struct Case {
    const char* name;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"replacements side by side",
       para(deletion(1, "a") + insertion(2, "b") + "<w:r><w:t>between</w:t></w:r>" + deletion(3, "c") + insertion(4, "d"))},
      {"an insertion whose run changed format, ids either way",
       para(wrapped("ins", 1, formatChanged(2, "x"))) + para(wrapped("ins", 4, formatChanged(3, "y")))},
      {"a deletion whose run changed format, ids either way",
       para(deletedAndFormatChanged(1, 2, "x") + formatChanged(5, "z")) + para(deletedAndFormatChanged(4, 3, "y"))},
      {"one id for the content and the format of a run", para(wrapped("ins", 6, formatChanged(6, "x")))},
      {"a paragraph change beside its runs' changes",
       centredWithChange(1, "<w:r><w:t>p</w:t></w:r>" + insertion(2, "a") + deletion(3, "b"))},
      {"one id in two places", para(insertion(7, "a") + insertion(7, "b")) + para(deletion(7, "c"))},
      {"many marks in a cell",
       table(row(cell(para(insertion(1, "a") + deletion(2, "b") + insertion(3, "c")) + para(deletion(4, "d"))))) +
           para(insertion(5, "e"))},
      {"marks in content controls, a table among them",
       control(para(insertion(1, "a") + deletion(2, "b")) + table(row(cell(para(deletion(3, "c") + insertion(4, "d")))))) +
           para(insertion(5, "e")) + control(para("") + para(deletion(6, "f")))},
  };
  std::vector<std::pair<std::string, WordDocument>> documents;
  for (const Case& c : cases) {
    packagetest::TemporaryRoot root;
    documents.emplace_back(c.name, DocxReader::read(packagetest::Package::minimal(c.body).writeTo(root.input("many.docx"))));
  }
  // Records of runs in a link (the reader keeps a link's changes in its source).
  WordDocument linked = tracked({"a"});
  insertTextAsRevision(linked, "X", 0, 1);
  Hyperlink link = Hyperlink::internal("h1", "in", "mark");
  link.runs.push_back(tessaro::Run("out", {}));
  link.runs[0].revisionId = 40;
  link.runs[1].revisionId = 41;
  linked.body.children[0].editParagraph()->children.push_back(link);
  linked.revisions.revisions.push_back(Revision::make(40, RevisionType::insertion, "A", 0, std::nullopt, "in", {}));
  linked.revisions.revisions.push_back(Revision::make(41, RevisionType::deletion, "A", 0, "out", std::nullopt, {}));
  documents.emplace_back("marks in a link and beside it", linked);
  for (const auto& [name, read] : documents) {
    ASSERT_FALSE(read.revisions.revisions.get().empty()) << name;
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(name + (accept ? ", accepted" : ", rejected"));
      WordDocument all = read;
      WordDocument each = read;
      try {
        (accept ? tryAcceptAllRevisions : tryRejectAllRevisions)(all);
      } catch (const RevisionError&) {
        // The records that fail stay; so they do one at a time.
      }
      const std::vector<Revision> records = read.revisions.revisions.toVector();
      for (auto record = records.rbegin(); record != records.rend(); ++record) {
        try {
          (accept ? acceptRevision : rejectRevision)(each, record->id);
        } catch (const RevisionError&) {
        }
      }
      EXPECT_EQ(DocxWriter::documentXML(all), DocxWriter::documentXML(each));
      std::vector<std::int64_t> left;
      for (const Revision& r : all.revisions.revisions.get()) left.push_back(r.id);
      std::vector<std::int64_t> leftEach;
      for (const Revision& r : each.revisions.revisions.get()) leftEach.push_back(r.id);
      EXPECT_EQ(left, leftEach);
    }
  }
}

// Enough paragraphs that the pass reads their marks and settles them in
// stretches side by side: each is settled and stored in its own place, among
// the blocks and in a table's cells.
TEST(RevisionReview, ManyParagraphsSettledSideBySideEachStayInItsPlace) {
  constexpr int kParagraphs = 1200;
  const auto replaced = [](int i) {
    const std::string n = std::to_string(i);
    return para(deletion(2 * i + 1, "old" + n) + insertion(2 * i + 2, "new" + n));
  };
  std::string body;
  for (int i = 0; i < kParagraphs; ++i) {
    body += i % 100 == 50 ? table(row(cell(replaced(i)) + cell(para("")))) : replaced(i);
  }
  packagetest::TemporaryRoot root;
  const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("many.docx")));
  ASSERT_EQ(read.revisions.revisions.size(), static_cast<std::size_t>(2 * kParagraphs));
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    WordDocument document = read;
    const AllChangesSettled settled = settleAllChanges(document, accept);
    EXPECT_EQ(settled.settles, static_cast<std::size_t>(2 * kParagraphs));
    EXPECT_TRUE(settled.failed.empty());
    EXPECT_TRUE(document.revisions.revisions.get().empty());
    const std::string xml = DocxWriter::documentXML(document);
    // The settled paragraphs in order (the cells' empty ones left out), with
    // nothing of the changes left.
    std::string shown;
    for (std::size_t at = xml.find("<w:p>"); at != std::string::npos; at = xml.find("<w:p>", at + 1)) {
      const std::size_t end = xml.find("</w:p>", at) + 6;
      const std::string p = xml.substr(at, end - at);
      if (p != "<w:p><w:r><w:t>p</w:t></w:r></w:p>") shown += p;
    }
    std::string expectedShown;
    for (int i = 0; i < kParagraphs; ++i) {
      expectedShown += "<w:p><w:r><w:t>p</w:t></w:r><w:r><w:t>" + std::string(accept ? "new" : "old") +
                       std::to_string(i) + "</w:t></w:r></w:p>";
    }
    EXPECT_EQ(shown, expectedShown);
    EXPECT_EQ(xml.find("w:id="), std::string::npos);
  }
}

// A paragraph holding hundreds of changes of every kind among hundreds of
// short ones: it is settled beside them, its changes looked up in a table
// when their ids follow one another and in a sorted list when they lie far
// apart; each way it must end as settling its records one at a time does.
std::string field(const std::string& result) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
// Every kind of change a long paragraph may hold, `groups` times, ids from
// `first` on, `step` apart.
std::string longParagraph(int groups, int first, int step) {
  std::string content;
  int id = first;
  const auto next = [&] { return std::exchange(id, id + step); };
  for (int g = 0; g < groups; ++g) {
    const std::string n = std::to_string(g);
    content += deletion(next(), "old" + n) + insertion(next(), "new" + n);
    content += formatChanged(next(), "fmt" + n);
    content += deletedAndFormatChanged(next(), next(), "both" + n);
    const int added = next();
    content += wrapped("ins", added, wrapped("del", next(), "<w:r><w:delText>inner" + n + "</w:delText></w:r>") +
                                         "<w:r><w:t>kept" + n + "</w:t></w:r>");
    // A field whose shown number is replaced under tracking, and every
    // tenth one whose start a deletion takes.
    content += field(deletion(next(), "1") + insertion(next(), "2"));
    if (g % 10 == 0) {
      content += wrapped("del", next(), "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>") +
                 "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
                 "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    }
    content += "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
  }
  return para(content);
}

TEST(RevisionReview, ALongParagraphAmongManySettlesAsEachRecordAloneDoes) {
  constexpr int kShort = 600;
  constexpr int kGroups = 60;
  const struct {
    const char* name;
    int step;  // between the long paragraph's ids
  } cases[] = {{"ids one after another", 1}, {"ids far apart", 1000}};
  for (const auto& c : cases) {
    std::string body;
    int id = 1;
    for (int i = 0; i < kShort; ++i) {
      if (i == kShort / 3) body += longParagraph(kGroups, 100'000, c.step);
      body += para(deletion(id, "a" + std::to_string(i)) + insertion(id + 1, "b" + std::to_string(i)));
      id += 2;
    }
    packagetest::TemporaryRoot root;
    const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("long.docx")));
    const std::vector<Revision> records = read.revisions.revisions.toVector();
    ASSERT_GT(records.size(), static_cast<std::size_t>(2 * kShort + 8 * kGroups)) << c.name;
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (accept ? ", accepted" : ", rejected"));
      WordDocument all = read;
      const AllChangesSettled settled = settleAllChanges(all, accept);
      EXPECT_TRUE(settled.failed.empty());
      WordDocument each = read;
      for (auto record = records.rbegin(); record != records.rend(); ++record) {
        try {
          (accept ? acceptRevision : rejectRevision)(each, record->id);
        } catch (const RevisionError&) {
          // The pass leaves a record that fails alone too.
        }
      }
      const std::string xml = DocxWriter::documentXML(all);
      EXPECT_EQ(xml, DocxWriter::documentXML(each));
      EXPECT_TRUE(all.revisions.revisions.get().empty());
      EXPECT_EQ(xml.find("w:id="), std::string::npos);
      // The fields whose start stayed are whole; the others' pieces went.
      const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
        return n;
      };
      const std::size_t fields = kGroups + (accept ? 0 : kGroups / 10);
      EXPECT_EQ(count("w:fldCharType=\"begin\""), fields);
      EXPECT_EQ(count("w:fldCharType=\"end\""), fields);
      EXPECT_EQ(count(accept ? "new59" : "old59"), 1U);
      EXPECT_EQ(count(accept ? "inner" : "kept"), 0U);
    }
  }
}

// A paragraph that outweighs a stretch's share of the pass is settled in
// pieces of its runs side by side and joined: it must end as it does when
// it is settled alone, in one piece.
TEST(RevisionReview, AParagraphSettledInPiecesEndsAsItDoesSettledWhole) {
  constexpr int kShort = 600;
  constexpr int kGroups = 900;
  const std::string longOne = longParagraph(kGroups, 100'000, 1);
  std::string body;
  for (int i = 0; i < kShort; ++i) {
    if (i == kShort / 2) body += longOne;
    body += para(deletion(2 * i + 1, "a" + std::to_string(i)) + insertion(2 * i + 2, "b" + std::to_string(i)));
  }
  packagetest::TemporaryRoot root;
  const WordDocument many = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("many.docx")));
  const WordDocument alone = DocxReader::read(packagetest::Package::minimal(longOne).writeTo(root.input("alone.docx")));
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    WordDocument settledMany = many;
    WordDocument settledAlone = alone;
    EXPECT_TRUE(settleAllChanges(settledMany, accept).failed.empty());
    EXPECT_TRUE(settleAllChanges(settledAlone, accept).failed.empty());
    const std::string xml = paragraph(settledMany, kShort / 2).toXML();
    EXPECT_EQ(xml, paragraph(settledAlone, 0).toXML());
    EXPECT_EQ(xml.find("w:id="), std::string::npos);
    EXPECT_NE(xml.find(accept ? "new899" : "old899"), std::string::npos);
    EXPECT_EQ(paragraph(settledMany, kShort / 2 + 1).toXML(),
              "<w:p><w:r><w:t>p</w:t></w:r><w:r><w:t>" + std::string(accept ? "b" : "a") + std::to_string(kShort / 2) +
                  "</w:t></w:r></w:p>");
    EXPECT_TRUE(settledMany.revisions.revisions.get().empty());
  }
}

// One id marked in several paragraphs: a record settles in the paragraph
// its index names, counted through a cell's own paragraphs before its
// nested tables, and the others keep their marks.
tessaro::Run markedRun(const std::string& text) {
  tessaro::Run run(text, {});
  run.revisionId = 7;
  return run;
}

TEST(RevisionReview, ARecordSettlesOnlyInTheParagraphItsIndexNames) {
  const auto build = [] {
    WordDocument document = tracked({"keep"});
    Paragraph nestedParagraph(std::string("nested"));
    nestedParagraph.children.push_back(markedRun("N"));
    TableCell innerCell;
    innerCell.children.clear();
    innerCell.children.push_back(BodyChild::paragraph(nestedParagraph));
    TableRow innerRow;
    innerRow.cells.push_back(innerCell);
    Table inner;
    inner.rows.push_back(innerRow);
    Paragraph ownParagraph(std::string("own"));
    ownParagraph.children.push_back(markedRun("O"));
    TableCell outerCell;
    outerCell.children.clear();
    // The nested table stands first, yet its paragraph is numbered after the cell's own.
    outerCell.children.push_back(BodyChild::table(inner));
    outerCell.children.push_back(BodyChild::paragraph(ownParagraph));
    TableRow outerRow;
    outerRow.cells.push_back(outerCell);
    Table outer;
    outer.rows.push_back(outerRow);
    document.body.children.push_back(BodyChild::table(outer));
    Paragraph last(std::string("last"));
    last.children.push_back(markedRun("L"));
    document.body.children.push_back(BodyChild::paragraph(last));
    return document;
  };
  // Flat numbers: keep 0, own 1, nested 2, last 3.
  struct Case {
    std::int64_t index;
    std::string gone;
  };
  for (const Case& c : std::vector<Case>{{1, "O"}, {2, "N"}, {3, "L"}}) {
    SCOPED_TRACE("paragraph " + std::to_string(c.index));
    WordDocument document = build();
    document.revisions.revisions.push_back(Revision::make(7, RevisionType::insertion, "A", c.index, std::nullopt, c.gone, {}));
    for (const std::int64_t other : {1, 2, 3}) {
      if (other != c.index) {
        document.revisions.revisions.push_back(Revision::make(7, RevisionType::insertion, "A", other, std::nullopt, "", {}));
      }
    }
    rejectRevision(document, 7);
    const std::string xml = DocxWriter::documentXML(document);
    // Each paragraph keeps its own text, and its mark unless it was settled.
    const std::vector<std::pair<std::string, std::string>> marked = {{"own", "O"}, {"nested", "N"}, {"last", "L"}};
    for (const auto& [text, mark] : marked) {
      const std::string expected = "<w:t>" + text + "</w:t></w:r>" +
                                   (mark == c.gone ? std::string("</w:p>") : "<w:r><w:t>" + mark + "</w:t></w:r></w:p>");
      EXPECT_NE(xml.find(expected), std::string::npos) << expected << " in " << xml;
    }
    ASSERT_EQ(document.revisions.revisions.get().size(), 2u);
  }
}

// The document with every top-level paragraph written from the model, not
// from its bytes as read: what a save after an edit elsewhere writes.
WordDocument writtenFromTheModel(const WordDocument& read) {
  WordDocument edited = read;
  for (std::size_t i = 0; i < edited.body.children.size(); ++i) {
    if (edited.body.children.get()[i].asParagraph()) edited.body.children[i].editParagraph()->source = {};
  }
  edited.markPartDirty(kDocumentPart);
  return edited;
}

// --- Deletions of inserted text read from files (Word's w:ins holding a w:del) ---

constexpr const char* kInsertionBy = " w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"";
constexpr const char* kDeletionBy = " w:author=\"B\" w:date=\"2026-01-02T00:00:00Z\"";

// "Keep ", then insertion 1 of "gone" (deleted by 2) and `added`, then " end";
// `wrap` puts the changes where they stand.
std::string nestedFixture(const std::string& wrap, const char* outer = "ins") {
  const std::string deletion = std::string("<w:del w:id=\"2\"") + kDeletionBy +
                               "><w:r><w:delText>gone</w:delText></w:r></w:del>";
  const std::string added = "<w:r><w:t xml:space=\"preserve\"> added</w:t></w:r>";
  const std::string changes = "<w:" + std::string(outer) + " w:id=\"1\"" + kInsertionBy + ">" + deletion + added +
                              "</w:" + outer + ">";
  const std::size_t at = wrap.find('#');
  return "<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r>" + wrap.substr(0, at) + changes +
         wrap.substr(at + 1) + "<w:r><w:t xml:space=\"preserve\"> end</w:t></w:r></w:p>";
}

// The text every paragraph shows, "|" after each.
std::string shownTexts(const WordDocument& document) {
  std::string out;
  for (const BodyChild& child : document.body.children.get()) {
    if (const Paragraph* p = child.asParagraph()) out += shownText(*p) + "|";
  }
  return out;
}

// Every change listed with its kind and texts, by id.
std::string listedChanges(const WordDocument& document) {
  std::vector<ListedChange> changes = listChanges(document);
  std::stable_sort(changes.begin(), changes.end(), [](const ListedChange& a, const ListedChange& b) { return a.id < b.id; });
  std::string out;
  for (const ListedChange& change : changes) {
    out += std::to_string(change.id) + " " + change.type + " " + change.originalText.value_or("-") + " " +
           change.newText.value_or("-") + "|";
  }
  return out;
}

std::vector<std::int64_t> listedIds(const WordDocument& document) {
  std::vector<std::int64_t> ids;
  for (const ListedChange& change : listChanges(document)) ids.push_back(change.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads the package (changes 5 and 6), settles change `id`, and expects the
// listing `listed`, and the same listing from the settled document's save.
void expectSettleListedAsItsSave(const packagetest::Package& package, std::int64_t id, bool accept,
                                 const std::string& listed) {
  packagetest::TemporaryRoot root;
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  ASSERT_EQ(listedIds(document), (std::vector<std::int64_t>{5, 6}));
  if (accept) acceptRevision(document, id);
  else rejectRevision(document, id);
  EXPECT_EQ(listedChanges(document), listed);
  const std::string saved = root.input("settled.docx").string();
  DocxWriter::write(document, saved);
  EXPECT_EQ(listedChanges(DocxReader::read(saved)), listedChanges(document));
}

// A deletion of inserted text, read from a file, is listed as the two
// changes it is and settles as Word settles it, by id in either order and
// all at once, in the session and after a save read again: rejecting the
// deletion brings the text back inside the insertion, rejecting the
// insertion takes the deletion with it, accepting the deletion leaves the
// rest of the insertion. The same nesting in a link, a simple field and a
// control (kept as read there), in a move-to, and a deletion around an
// insertion (not valid; read as the valid form).
TEST(RevisionReview, ADeletionOfInsertedTextReadFromAFileSettlesEitherWay) {
  const std::string moveFrom = std::string("<w:p><w:moveFrom w:id=\"8\"") + kInsertionBy +
                               "><w:r><w:t>far</w:t></w:r></w:moveFrom></w:p>";
  const struct {
    const char* name;
    std::string body;
    std::string added;        // the insertion's own text
    std::string moved;        // the text a move took away, back once every change is rejected
    std::vector<std::int64_t> others;  // other changes listed until all are settled
  } cases[] = {
      {"in a paragraph", nestedFixture("#"), " added", "", {}},
      {"in a link", nestedFixture("<w:hyperlink w:anchor=\"m\">#</w:hyperlink>"), " added", "", {}},
      {"in a simple field", nestedFixture("<w:fldSimple w:instr=\" QUOTE x \">#</w:fldSimple>"), " added", "", {}},
      {"in a control", nestedFixture("<w:sdt><w:sdtPr><w:id w:val=\"7\"/></w:sdtPr><w:sdtContent>#</w:sdtContent></w:sdt>"),
       " added", "", {}},
      {"in a move-to", moveFrom + nestedFixture("#", "moveTo"), " added", "far", {8}},
      {"a deletion around an insertion",
       std::string("<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r><w:del w:id=\"2\"") + kDeletionBy +
           "><w:ins w:id=\"1\"" + kInsertionBy + "><w:r><w:delText>gone</w:delText></w:r></w:ins></w:del>"
           "<w:r><w:t xml:space=\"preserve\"> end</w:t></w:r></w:p>",
       "", "", {}},
  };
  enum class Is { pending, accepted, rejected };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("nested.docx"));
    const WordDocument read = DocxReader::read(path);
    const std::string resaved = root.input("resaved.docx").string();
    DocxWriter::write(writtenFromTheModel(read), resaved);
    // The texts and the listing when insertion 1 and deletion 2 stand so.
    const auto expected = [&](Is insertion, Is deletion, bool all) {
      const bool kept = insertion != Is::rejected;
      const std::string keep = std::string("Keep ") + (kept && deletion == Is::rejected ? "gone" : "") +
                               (kept ? c.added : "") + " end|";
      std::vector<std::int64_t> ids = all ? std::vector<std::int64_t>{} : c.others;
      // The insertion goes with its last text: a deletion around it held nothing else.
      if (insertion == Is::pending && !(c.added.empty() && deletion == Is::accepted)) ids.push_back(1);
      if (deletion == Is::pending && insertion != Is::rejected) ids.push_back(2);
      std::sort(ids.begin(), ids.end());
      const std::string moved = c.others.empty() ? "" : (all && !kept ? c.moved : "") + "|";
      return std::make_pair(moved + keep, ids);
    };
    const auto settled = [&](const WordDocument& document, Is insertion, Is deletion, bool all, const std::string& how) {
      SCOPED_TRACE(how);
      const auto [text, ids] = expected(insertion, deletion, all);
      EXPECT_EQ(shownTexts(document), text);
      EXPECT_EQ(listedIds(document), ids);
      const std::string saved = root.input("settled.docx").string();
      DocxWriter::write(document, saved);
      const WordDocument again = DocxReader::read(saved);
      EXPECT_EQ(shownTexts(again), text);
      EXPECT_EQ(listedIds(again), ids);
      EXPECT_EQ(listedChanges(again), listedChanges(document));
    };
    for (const std::string& from : {path, resaved}) {
      SCOPED_TRACE(from);
      const WordDocument document = DocxReader::read(from);
      settled(document, Is::pending, Is::pending, false, "as read");
      for (const bool accept : {true, false}) {
        WordDocument all = document;
        if (accept) tryAcceptAllRevisions(all);
        else tryRejectAllRevisions(all);
        const Is state = accept ? Is::accepted : Is::rejected;
        settled(all, state, state, true, accept ? "all accepted" : "all rejected");
      }
      for (const bool insertionFirst : {true, false}) {
        for (const bool acceptFirst : {true, false}) {
          for (const bool acceptSecond : {true, false}) {
            WordDocument document2 = document;
            Is states[3] = {Is::pending, Is::pending, Is::pending};
            const std::int64_t first = insertionFirst ? 1 : 2;
            const std::int64_t second = 3 - first;
            const std::string how = std::string(acceptFirst ? "accept " : "reject ") + std::to_string(first) +
                                    (acceptSecond ? ", accept " : ", reject ") + std::to_string(second);
            if (acceptFirst) acceptRevision(document2, first);
            else rejectRevision(document2, first);
            states[first] = acceptFirst ? Is::accepted : Is::rejected;
            settled(document2, states[1], states[2], false, how + " (first)");
            const std::vector<std::int64_t> left = listedIds(document2);
            if (std::find(left.begin(), left.end(), second) == left.end()) continue;
            if (acceptSecond) acceptRevision(document2, second);
            else rejectRevision(document2, second);
            states[second] = acceptSecond ? Is::accepted : Is::rejected;
            settled(document2, states[1], states[2], false, how);
          }
        }
      }
    }
  }
}

// An insertion (or move here) holding nothing but a deletion goes with it
// when every change is accepted, wherever edits before it moved it.
TEST(RevisionReview, AnAdditionHoldingOnlyADeletionSettlesAllAfterEditsBeforeIt) {
  for (const char* addition : {"ins", "moveTo"}) {
    SCOPED_TRACE(addition);
    const std::string body = std::string("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\">Keep ") +
                             "</w:t></w:r><w:" + addition + " w:id=\"1\"" + kInsertionBy + "><w:del w:id=\"2\"" +
                             kDeletionBy + "><w:r><w:delText>gone</w:delText></w:r></w:del></w:" + addition + "></w:p>";
    packagetest::TemporaryRoot root;
    const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("only.docx")));
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "accepted" : "rejected");
      WordDocument document = read;
      document.insertParagraph(Paragraph(std::string("First")), 0);
      if (accept) acceptAllRevisions(document);
      else rejectAllRevisions(document);
      EXPECT_EQ(listedIds(document), std::vector<std::int64_t>{});
      EXPECT_EQ(shownTexts(document), "First|x|Keep |");
    }
  }
}

// Each change settled one by one in `order`; an id no longer listed (settled
// with another) is skipped.
WordDocument settledInOrder(const WordDocument& read, const std::vector<std::int64_t>& order, bool accept) {
  WordDocument each = read;
  for (const std::int64_t id : order) {
    const std::vector<std::int64_t> listed = listedIds(each);
    if (std::find(listed.begin(), listed.end(), id) == listed.end()) continue;
    if (accept) acceptRevision(each, id);
    else rejectRevision(each, id);
  }
  return each;
}

// A change kept whole as read (a deletion inside a move away) leaves plain
// runs once every change is settled: the paragraph's text, which counts and
// searches read, is what a reopening of the saved file reads.
TEST(RevisionReview, AChangeKeptWholeLeavesRunsTheTextShows) {
  const std::string body = std::string("<w:p><w:r><w:t>A</w:t></w:r><w:moveFrom w:id=\"5\"") + kInsertionBy +
                           "><w:r><w:t>moved</w:t></w:r><w:del w:id=\"6\"" + kDeletionBy +
                           "><w:r><w:delText>gone</w:delText></w:r></w:del></w:moveFrom></w:p><w:p><w:moveTo w:id=\"7\"" +
                           kInsertionBy + "><w:r><w:t>moved</w:t></w:r></w:moveTo></w:p>";
  packagetest::TemporaryRoot root;
  const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("kept.docx")));
  const auto texts = [](const WordDocument& document) {
    std::string out;
    for (const BodyChild& child : document.body.children.get()) out += child.asParagraph()->getText() + "|";
    return out;
  };
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    WordDocument document = read;
    if (accept) acceptAllRevisions(document);
    else rejectAllRevisions(document);
    EXPECT_EQ(texts(document), accept ? "A|moved|" : "Amovedgone||");
    const std::string saved = root.input("settled.docx").string();
    DocxWriter::write(document, saved);
    EXPECT_EQ(texts(DocxReader::read(saved)), texts(document));
    // Settled one by one, in any order (the move away before the deletion
    // it holds too), the runs are the same.
    std::vector<std::int64_t> order{5, 6, 7};
    do {
      SCOPED_TRACE(::testing::PrintToString(order));
      const WordDocument each = settledInOrder(read, order, accept);
      EXPECT_EQ(listedIds(each), std::vector<std::int64_t>{});
      EXPECT_EQ(texts(each), texts(document));
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// A paragraph's mark and the content around it settled one by one, in every
// order, end where settling all ends: a last paragraph whose mark and
// content both go goes whole whichever goes first, and a mark before a table
// that goes with it joins nothing across it, whether the table went first.
TEST(RevisionReview, EveryOrderOfSettlingEndsWhereSettlingAllEnds) {
  const auto mark = [](const char* name, int id) {
    return std::string("<w:pPr><w:rPr><w:") + name + " w:id=\"" + std::to_string(id) + "\"" + kInsertionBy +
           "/></w:rPr></w:pPr>";
  };
  const auto wrapped = [](const char* name, int id, const char* text) {
    const bool gone = std::string(name) == "del" || std::string(name) == "moveFrom";
    return std::string("<w:") + name + " w:id=\"" + std::to_string(id) + "\"" + kInsertionBy + "><w:r><w:" +
           (gone ? "delText" : "t") + ">" + text + "</w:" + (gone ? "delText" : "t") + "></w:r></w:" + name + ">";
  };
  const std::string a = "<w:p><w:r><w:t>A</w:t></w:r></w:p>";
  const std::string c = "<w:p><w:r><w:t>C</w:t></w:r></w:p>";
  const std::string insertedTable = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:ins w:id=\"2\"" +
                                    std::string(kInsertionBy) + "/></w:trPr><w:tc><w:p>" + wrapped("ins", 3, "cell") +
                                    "</w:p></w:tc></w:tr></w:tbl>";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"last paragraph deleted, mark and text", a + "<w:p>" + mark("del", 1) + wrapped("del", 2, "B") + "</w:p>"},
      {"last paragraph inserted, mark and text", a + "<w:p>" + mark("ins", 1) + wrapped("ins", 2, "B") + "</w:p>"},
      {"two last paragraphs inserted", a + "<w:p>" + mark("ins", 1) + wrapped("ins", 2, "B") + "</w:p><w:p>" +
                                           mark("ins", 3) + wrapped("ins", 4, "C") + "</w:p>"},
      {"a control's only paragraph moved away",
       a + "<w:sdt><w:sdtContent><w:p>" + mark("moveFrom", 1) + wrapped("moveFrom", 2, "B") + "</w:p></w:sdtContent></w:sdt>" + c},
      {"a control's only paragraph deleted",
       a + "<w:sdt><w:sdtContent><w:p>" + mark("del", 1) + wrapped("del", 2, "B") + "</w:p></w:sdtContent></w:sdt>" + c},
      {"inserted mark before an inserted table",
       "<w:p>" + mark("ins", 1) + "<w:r><w:t xml:space=\"preserve\">one </w:t></w:r></w:p>" + insertedTable +
           "<w:p><w:r><w:t>two</w:t></w:r></w:p>"},
      {"deleted mark before a deleted table",
       "<w:p>" + mark("del", 1) + "<w:r><w:t xml:space=\"preserve\">one </w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol "
       "w:w=\"2000\"/></w:tblGrid><w:tr><w:trPr><w:del w:id=\"2\"" + std::string(kInsertionBy) + "/></w:trPr><w:tc><w:p>" +
           wrapped("del", 3, "cell") + "</w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>two</w:t></w:r></w:p>"},
  };
  // The body's blocks: paragraphs with their text, tables as [rows].
  const auto blocks = [](const WordDocument& document) {
    std::string out;
    const auto walk = [&](auto&& self, const std::vector<BodyChild>& children) -> void {
      for (const BodyChild& child : children) {
        if (const Paragraph* p = child.asParagraph()) out += shownText(*p) + "|";
        if (const Table* t = child.asTable()) out += "[" + std::to_string(t->rows.size()) + " rows]|";
        if (const BlockContentControl* control = child.asContentControl()) {
          out += "{";
          self(self, control->children);
          out += "}";
        }
      }
    };
    walk(walk, document.body.children.get());
    return out;
  };
  packagetest::TemporaryRoot root;
  for (const auto& c : cases) {
    const WordDocument read = DocxReader::read(packagetest::Package::minimal(c.body).writeTo(root.input("order.docx")));
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (accept ? ", accepted" : ", rejected"));
      WordDocument all = read;
      if (accept) acceptAllRevisions(all);
      else rejectAllRevisions(all);
      std::vector<std::int64_t> order = listedIds(read);
      ASSERT_FALSE(order.empty());
      do {
        SCOPED_TRACE(::testing::PrintToString(order));
        const WordDocument each = settledInOrder(read, order, accept);
        EXPECT_EQ(listedIds(each), std::vector<std::int64_t>{});
        EXPECT_EQ(blocks(each), blocks(all));
      } while (std::next_permutation(order.begin(), order.end()));
    }
  }
}

// A table's grid change is kept until it is settled itself: settling a
// change inside the table first (which rewrites the table) lost it, so a
// rejected grid change left the new grid and was no longer listed.
TEST(RevisionReview, AGridChangeOutlivesTheSettlingOfChangesInItsTable) {
  const std::string body =
      std::string("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
                  "<w:tblGridChange w:id=\"1\"><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid></w:tblGridChange>"
                  "</w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>kept</w:t></w:r><w:del w:id=\"2\"") +
      kDeletionBy + "><w:r><w:delText>gone</w:delText></w:r></w:del></w:p></w:tc></w:tr></w:tbl><w:p/>";
  packagetest::TemporaryRoot root;
  const WordDocument read = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("grid.docx")));
  ASSERT_EQ(listedIds(read), (std::vector<std::int64_t>{1, 2}));
  const auto grid = [](const std::string& xml) {
    const auto from = xml.find("<w:tblGrid>");
    return xml.substr(from, xml.find("</w:tblGrid>", from) - from);
  };
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    const std::string settledGrid = accept ? "<w:tblGrid><w:gridCol w:w=\"4000\"/>" : "<w:tblGrid><w:gridCol w:w=\"3000\"/>";
    WordDocument all = read;
    if (accept) acceptAllRevisions(all);
    else rejectAllRevisions(all);
    EXPECT_EQ(grid(DocxWriter::documentXML(all)), settledGrid);
    for (const std::vector<std::int64_t>& order : {std::vector<std::int64_t>{1, 2}, std::vector<std::int64_t>{2, 1}}) {
      SCOPED_TRACE(::testing::PrintToString(order));
      WordDocument each = read;
      if (accept) acceptRevision(each, order[0]);
      else rejectRevision(each, order[0]);
      EXPECT_EQ(listedIds(each), std::vector<std::int64_t>{order[1]});
      if (accept) acceptRevision(each, order[1]);
      else rejectRevision(each, order[1]);
      EXPECT_EQ(listedIds(each), std::vector<std::int64_t>{});
      const std::string saved = root.input("grid-settled.docx").string();
      DocxWriter::write(each, saved);
      EXPECT_EQ(grid(DocxWriter::documentXML(DocxReader::read(saved))), settledGrid);
    }
  }
}

// A format change carried only by runs that a settled change takes away
// (an insertion rejected, a deletion accepted) goes with them: the session
// lists what a reading of its save lists. One whose runs stay stays.
TEST(RevisionReview, AFormatChangeGoesWithTheRunsASettledChangeTakesAway) {
  const struct {
    const char* name;
    std::string paragraph;
    bool accept;
    const char* listed;
  } cases[] = {
      {"an insertion rejected", "<w:p>" + wrapped("ins", 5, formatChanged(6, "new")) + "<w:r><w:t>old</w:t></w:r></w:p>",
       false, ""},
      {"a deletion accepted", "<w:p>" + deletedAndFormatChanged(5, 6, "gone") + "<w:r><w:t>kept</w:t></w:r></w:p>", true,
       ""},
      {"an insertion accepted", "<w:p>" + wrapped("ins", 5, formatChanged(6, "new")) + "<w:r><w:t>old</w:t></w:r></w:p>",
       true, "6 rPrChange - -|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSettleListedAsItsSave(packagetest::Package::minimal(c.paragraph), 5, c.accept, c.listed);
  }
}

// The same once the paragraph has moved since the change was made (a
// paragraph put before it): the format change's record leaves the paragraph
// as well as the document's list. Left in the paragraph, it named the kind of
// the next change that took its freed id, and the save wrote that insertion
// as a w:rPrChange, so the text inserted was gone from the file.
TEST(RevisionReview, AFormatChangeGoneWithARejectedInsertionLeavesNoRecordAfterTheParagraphMoved) {
  RunProperties italic;
  italic.italic = true;
  WordDocument document = tracked({"42"});
  const std::int64_t insertion = insertTextAsRevision(document, "Lorem ", 0, 0);
  document.insertParagraph(Paragraph("first"), 0);
  const std::int64_t format = applyRunPropertiesAsRevision(document, 1, 0, italic);
  rejectRevision(document, insertion);
  const RevisionRecords& held = paragraph(document, 1).extras->revisions;
  EXPECT_TRUE(std::none_of(held.begin(), held.end(), [&](const Revision& r) { return r.id == format; }));

  RunProperties bold;
  bold.bold = true;
  applyRunPropertiesAsRevision(document, 1, 0, bold);
  const std::int64_t again = insertTextAsRevision(document, "zeta", 1, 0);
  ASSERT_EQ(again, format);
  const std::string xml = xmlForBodyChild(document.body.children[1]);
  EXPECT_NE(xml.find("<w:ins w:id=\"" + std::to_string(again) + "\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<w:rPrChange w:id=\"" + std::to_string(again) + "\""), std::string::npos) << xml;
}

// A settle that leaves a field begun and never ended takes its start and
// code out; a change that held nothing else goes with them, so the session
// no longer lists what the save no longer holds. A change that keeps other
// runs stays.
TEST(RevisionReview, AChangeHoldingOnlyTheFieldPiecesARepairTakesOutGoesWithThem) {
  const std::string start = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> DATE </w:instrText></w:r>";
  const std::string separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string resultAndEnd = "<w:r><w:t>3/25</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const struct {
    const char* name;
    std::string paragraph;
    bool accept;
    const char* listed;
  } cases[] = {
      {"the insertion of the result and end rejected",
       "<w:p>" + wrapped("ins", 5, start) + separate + wrapped("ins", 6, resultAndEnd) + "</w:p>", false, ""},
      {"the deletion of the result and end accepted",
       "<w:p>" + wrapped("ins", 5, start) + separate +
           wrapped("del", 6, "<w:r><w:delText>3/25</w:delText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
           "</w:p>",
       true, ""},
      {"an insertion keeping text beside the start",
       "<w:p>" + wrapped("ins", 5, "<w:r><w:t>kept</w:t></w:r>" + start) + separate + wrapped("ins", 6, resultAndEnd) +
           "</w:p>",
       false, "5 ins - kept|"},
  };
  for (const bool inHeader : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inHeader ? ", in a header" : ", in the body"));
      packagetest::Package package = packagetest::Package::minimal(inHeader ? "<w:p/>" : c.paragraph);
      if (inHeader) {
        package
            .set("word/header3.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr") +
                                         packagetest::kWordNamespaces + ">" + c.paragraph + "</w:hdr>")
            .set("word/_rels/document.xml.rels",
                 packagetest::relationshipsPart(packagetest::relationship("rId3", "header", "header3.xml")));
      }
      expectSettleListedAsItsSave(package, 6, c.accept, c.listed);
    }
  }
}

// A paragraph whose mark one settle takes away joins the next with its
// runs' changes still recorded: the saved file keeps them as changes (they
// were written as plain text), and the session lists what a reading finds.
TEST(RevisionReview, AJoinedParagraphKeepsTheChangesOfItsRuns) {
  const auto mark = [](const char* kind, int id) {
    return std::string("<w:pPr><w:rPr><w:") + kind + " w:id=\"" + std::to_string(id) + "\"" + kInsertionBy +
           "/></w:rPr></w:pPr>";
  };
  const struct {
    const char* name;
    std::string body;
    std::int64_t settled;
    bool accept;
    std::string listed;  // ids left, in order
  } cases[] = {
      {"an inserted mark rejected", "<w:p>" + mark("ins", 5) + "<w:ins w:id=\"6\"" + kInsertionBy +
                                        "><w:r><w:t>two</w:t></w:r></w:ins></w:p><w:p><w:r><w:t>three</w:t></w:r></w:p>",
       5, false, "6 "},
      {"a deleted mark accepted", "<w:p>" + mark("del", 5) + "<w:del w:id=\"6\"" + kDeletionBy +
                                      "><w:r><w:delText>two</w:delText></w:r></w:del></w:p><w:p><w:r><w:t>three</w:t></w:r></w:p>",
       5, true, "6 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document = DocxReader::read(packagetest::Package::minimal(c.body).writeTo(root.input("join.docx")));
    if (c.accept) acceptRevision(document, c.settled);
    else rejectRevision(document, c.settled);
    const auto ids = [](const WordDocument& d) {
      std::string out;
      for (const std::int64_t id : listedIds(d)) out += std::to_string(id) + " ";
      return out;
    };
    EXPECT_EQ(ids(document), c.listed);
    EXPECT_EQ(document.body.children.size(), 1u);
    const std::string saved = root.input("settled.docx").string();
    DocxWriter::write(document, saved);
    const WordDocument again = DocxReader::read(saved);
    EXPECT_EQ(ids(again), c.listed);
    EXPECT_EQ(listedChanges(again), listedChanges(document));
  }
}

// --- Markers among the runs of a change read from a file ---

// The markers of the top-level paragraphs in order ("|" after each paragraph).
std::string markersOf(const WordDocument& document) {
  std::string out;
  for (const BodyChild& block : document.body.children.get()) {
    const Paragraph* p = block.asParagraph();
    if (!p) continue;
    for (const ParagraphChild& child : p->children) {
      switch (child.kind()) {
        case ParagraphChild::Kind::bookmarkMarker: out += "b" + std::to_string(child.as<BookmarkRangeMarker>()->id); break;
        case ParagraphChild::Kind::commentMarker: out += "c" + std::to_string(child.as<CommentRangeMarker>()->id); break;
        case ParagraphChild::Kind::permissionMarker: out += "p" + child.as<PermissionRangeMarker>()->id; break;
        case ParagraphChild::Kind::proofError: out += "e"; break;
        default: break;
      }
    }
    out += "|";
  }
  return out;
}

// A change holding bookmark, comment-range, permission and proofing markers
// among its runs (Word's spelling marks and _GoBack inside an insertion)
// shows its text, lists its bookmarks and keeps every marker where it stood
// whichever way it settles, by id and all at once, as its runs alone
// would; in the session and after a save read again, from the file as
// written and from the model.
TEST(RevisionReview, MarkersInsideAChangeStayWhereverItSettles) {
  const std::string by = " w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"";
  const std::string keep = "<w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r>";
  const std::string end = "<w:r><w:t xml:space=\"preserve\"> end</w:t></w:r>";
  const std::string deleted = "<w:r><w:delText>gone</w:delText></w:r>";
  const struct {
    const char* name;
    std::string body;
    std::string accepted;  // the texts once every change is accepted
    std::string rejected;  // once every change is rejected
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"an insertion",
       "<w:p>" + keep + "<w:ins w:id=\"1\"" + by + "><w:proofErr w:type=\"spellStart\"/><w:r><w:t>Aaa</w:t></w:r>" +
           "<w:proofErr w:type=\"spellEnd\"/><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:r><w:t>B</w:t></w:r>" +
           "<w:bookmarkEnd w:id=\"0\"/></w:ins>" + end + "</w:p>",
       "Keep AaaB end|", "Keep  end|", {1}},
      {"a deletion",
       "<w:p>" + keep + "<w:del w:id=\"2\"" + by + ">" + deleted + "<w:commentRangeStart w:id=\"4\"/>" +
           "<w:permStart w:id=\"9\" w:edGrp=\"everyone\"/>" + deleted + "<w:commentRangeEnd w:id=\"4\"/></w:del>" + end +
           "<w:permEnd w:id=\"9\"/></w:p>",
       "Keep  end|", "Keep gonegone end|", {2}},
      {"a deletion nested in an insertion",
       "<w:p>" + keep + "<w:ins w:id=\"1\"" + by + "><w:r><w:t>new</w:t></w:r><w:del w:id=\"2\"" + by + ">" + deleted +
           "<w:bookmarkStart w:id=\"3\" w:name=\"in\"/>" + deleted + "</w:del><w:bookmarkEnd w:id=\"3\"/>" +
           "<w:r><w:t>er</w:t></w:r></w:ins>" + end + "</w:p><w:p><w:ins w:id=\"5\"" + by +
           "><w:bookmarkStart w:id=\"6\" w:name=\"_GoBack\"/><w:r><w:t>Next</w:t></w:r></w:ins>" +
           "<w:bookmarkEnd w:id=\"6\"/></w:p>",
       "Keep newer end|Next|", "Keep  end||", {1, 2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("markers.docx"));
    const WordDocument read = DocxReader::read(path);
    const std::string markers = markersOf(read);
    const std::vector<BookmarkEntry> bookmarks = getBookmarks(read);
    EXPECT_NE(markers.find_first_not_of('|'), std::string::npos);
    const std::string resaved = root.input("resaved.docx").string();
    {
      const WordDocument edited = writtenFromTheModel(read);
      DocxWriter::write(edited, resaved);
      // One change is one wrapper.
      const std::string xml = DocxWriter::documentXML(edited);
      for (const std::int64_t id : c.ids) {
        const std::string tag = "w:id=\"" + std::to_string(id) + "\" w:author";
        EXPECT_EQ(xml.find(tag), xml.rfind(tag)) << id;
      }
    }
    const auto check = [&](const WordDocument& document, const std::string& texts, const std::vector<std::int64_t>& ids,
                           const std::string& how) {
      SCOPED_TRACE(how);
      EXPECT_EQ(writtentest::visibleTexts(document), texts);
      EXPECT_EQ(listedIds(document), ids);
      EXPECT_EQ(markersOf(document), markers);
      EXPECT_EQ(getBookmarks(document), bookmarks);
      const std::string saved = root.input("settled.docx").string();
      DocxWriter::write(document, saved);
      const WordDocument again = DocxReader::read(saved);
      EXPECT_EQ(writtentest::visibleTexts(again), texts);
      EXPECT_EQ(listedIds(again), ids);
      EXPECT_EQ(markersOf(again), markers);
      EXPECT_EQ(getBookmarks(again), bookmarks);
    };
    for (const std::string& from : {path, resaved}) {
      SCOPED_TRACE(from);
      const WordDocument document = DocxReader::read(from);
      EXPECT_EQ(listedIds(document), c.ids);
      for (const bool accept : {true, false}) {
        WordDocument all = document;
        if (accept) tryAcceptAllRevisions(all);
        else tryRejectAllRevisions(all);
        check(all, accept ? c.accepted : c.rejected, {}, accept ? "all accepted" : "all rejected");
      }
      for (const std::int64_t id : c.ids) {
        for (const bool accept : {true, false}) {
          WordDocument one = document;
          if (accept) acceptRevision(one, id);
          else rejectRevision(one, id);
          const std::string how = (accept ? "accept " : "reject ") + std::to_string(id);
          // What the settled session shows, a reading of its save shows.
          const std::string saved = root.input("one.docx").string();
          DocxWriter::write(one, saved);
          const WordDocument again = DocxReader::read(saved);
          check(one, writtentest::visibleTexts(again), listedIds(again), how);
        }
      }
    }
  }
}




// Each listed change as "id author", in the listing's order.
std::vector<std::string> idsAndAuthors(const WordDocument& document) {
  std::vector<std::string> out;
  for (const ListedChange& change : listChanges(document)) out.push_back(std::to_string(change.id) + " " + change.author);
  return out;
}

TEST(RevisionReview, TrackedCustomXmlRangesAreListedOnceAndSettleOneByOne) {
  const std::string by = " w:author=\"e\" w:date=\"2020-02-09T08:36:00Z\"";
  const std::string control = "<w:sdt><w:sdtPr><w:id w:val=\"17\"/><w:text/></w:sdtPr><w:sdtContent>";
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      // As Word marks a content control inserted: one range over its start,
      // one over its end, the ends inside its content.
      {"around an inline control",
       "<w:p><w:r><w:t xml:space=\"preserve\">Video </w:t></w:r><w:customXmlInsRangeStart w:id=\"0\"" + by + "/>" +
           control + "<w:customXmlInsRangeEnd w:id=\"0\"/><w:r><w:t>powerful</w:t></w:r>" +
           "<w:customXmlInsRangeStart w:id=\"1\"" + by + "/></w:sdtContent></w:sdt><w:customXmlInsRangeEnd w:id=\"1\"/>" +
           "<w:r><w:t xml:space=\"preserve\"> way</w:t></w:r></w:p>"},
      {"between blocks",
       "<w:customXmlDelRangeStart w:id=\"0\"" + by + "/><w:p><w:r><w:t>One</w:t></w:r></w:p>" +
           "<w:customXmlDelRangeEnd w:id=\"0\"/><w:p><w:customXmlDelRangeStart w:id=\"1\"" + by +
           "/><w:r><w:t>Two</w:t></w:r><w:customXmlDelRangeEnd w:id=\"1\"/></w:p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("ranges.docx"));
    const WordDocument read = DocxReader::read(path);
    ASSERT_EQ(idsAndAuthors(read), (std::vector<std::string>{"0 e", "1 e"}));
    for (const std::int64_t id : {0, 1}) {
      for (const bool accept : {true, false}) {
        SCOPED_TRACE((accept ? "accept " : "reject ") + std::to_string(id));
        WordDocument one = read;
        if (accept) acceptRevision(one, id);
        else rejectRevision(one, id);
        const std::vector<std::string> left{std::to_string(1 - id) + " e"};
        EXPECT_EQ(idsAndAuthors(one), left);
        const std::string saved = root.input("one.docx").string();
        DocxWriter::write(one, saved);
        EXPECT_EQ(idsAndAuthors(DocxReader::read(saved)), left);
      }
    }
  }
}

// Settling a change of a run that holds a picture (its formatting, or the
// run itself inserted or deleted) touches the marks and the formatting only:
// the picture keeps its bytes as read, with the ids Word gave it.
TEST(RevisionReview, APictureInASettledRunStaysAsRead) {
  const std::string drawing =
      "<w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline wp14:anchorId=\"16996E0E\">"
      "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"1\" name=\"\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId9\"/>"
      "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  const std::string stamp = " w:author=\"A\" w:date=\"2026-01-02T03:04:05Z\"";
  const struct {
    const char* name;
    std::string paragraph;
  } cases[] = {
      {"format change", "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"7\"" + stamp + "><w:rPr><w:i/></w:rPr>"
                        "</w:rPrChange></w:rPr>" + drawing + "</w:r><w:r><w:t>after</w:t></w:r></w:p>"},
      {"insertion", "<w:p><w:ins w:id=\"7\"" + stamp + "><w:r>" + drawing + "</w:r></w:ins>"
                    "<w:r><w:t>after</w:t></w:r></w:p>"},
      {"deletion", "<w:p><w:del w:id=\"7\"" + stamp + "><w:r>" + drawing + "</w:r></w:del>"
                   "<w:r><w:t>after</w:t></w:r></w:p>"},
  };
  for (const auto& c : cases) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (accept ? " accepted" : " rejected"));
      operationstest::ReadPackage read(c.paragraph);
      if (accept) {
        acceptRevision(read.document, 7);
      } else {
        rejectRevision(read.document, 7);
      }
      const std::string xml = DocxWriter::documentXML(read.document);
      EXPECT_EQ(xml.find("w:id=\"7\""), std::string::npos) << xml;
      const bool pictureGoes = std::string(c.name) == (accept ? "deletion" : "insertion");
      EXPECT_EQ(xml.find(drawing) != std::string::npos, !pictureGoes) << xml;
    }
  }
}


// Settling a change that took away the last reference of a comment or a
// note (a deletion accepted, an insertion rejected) takes the comment or
// the note with it, its range marks too, as Word does: left behind, it
// would hang on nothing. Settled the other way, or with another reference
// left, it stays.
TEST(RevisionReview, AReferenceSettledAwayTakesItsCommentOrNote) {
  const std::string stamp = " w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"";
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string comment = "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>";
  const std::string note = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
  const struct {
    const char* name;
    std::string paragraph;
    bool takenByAccept;  // accepting the change takes the reference away, else rejecting it does
    bool comment;        // else the note
    bool another = false;  // a second reference stands outside the change
  } cases[] = {
      {"a deleted comment reference",
       "<w:p><w:commentRangeStart w:id=\"0\"/><w:del w:id=\"7\"" + stamp + "><w:r><w:delText>On</w:delText></w:r>" +
           comment + "<w:r><w:delText xml:space=\"preserve\"> the</w:delText></w:r></w:del></w:p>",
       true, true},
      {"an inserted comment reference",
       "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>On</w:t></w:r><w:ins w:id=\"7\"" + stamp + ">" + comment +
           "</w:ins></w:p>",
       false, true},
      {"a deleted note reference",
       "<w:p><w:del w:id=\"7\"" + stamp + "><w:r><w:delText xml:space=\"preserve\">Video </w:delText></w:r>" + note +
           "</w:del><w:r><w:t>after</w:t></w:r></w:p>",
       true, false},
      {"a deleted note reference with another left",
       "<w:p><w:del w:id=\"7\"" + stamp + "><w:r><w:delText>Video</w:delText></w:r>" + note + "</w:del>" + note +
           "</w:p>",
       true, false, true},
  };
  for (const auto& c : cases) {
    for (const bool byId : {true, false}) {
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (byId ? " by id" : " all") + (accept ? " accepted" : " rejected"));
        packagetest::Package package = packagetest::Package::minimal(c.paragraph);
        package.set("word/comments.xml", "<w:comments " + ns +
                                             "><w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>Remark</w:t>"
                                             "</w:r></w:p></w:comment></w:comments>");
        package.set("word/footnotes.xml", "<w:footnotes " + ns +
                                              "><w:footnote w:id=\"1\"><w:p><w:r><w:t>Note</w:t></w:r></w:p>"
                                              "</w:footnote></w:footnotes>");
        operationstest::ReadPackage read(package);
        WordDocument& document = read.document;
        if (byId) accept ? acceptRevision(document, 7) : rejectRevision(document, 7);
        else accept ? tryAcceptAllRevisions(document) : tryRejectAllRevisions(document);
        const bool gone = accept == c.takenByAccept && !c.another;
        const std::string xml = DocxWriter::documentXML(document);
        EXPECT_EQ(getCommentsFull(document).empty(), gone && c.comment);
        if (c.comment) {
          EXPECT_EQ(xml.find("<w:commentRangeStart") == std::string::npos, gone) << xml;
        }
        const auto notes = getFootnotes(document);
        EXPECT_EQ(std::none_of(notes.begin(), notes.end(), [](const NoteInfo& n) { return n.id == 1; }),
                  gone && !c.comment);
      }
    }
  }
}

}  // namespace revision_review_test
}  // namespace tessaro
