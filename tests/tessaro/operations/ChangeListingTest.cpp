// The order and the fields of the listing of tracked changes, made from the
// records as the document holds them: the body first, the other parts by
// key, by paragraph within a part, records of one paragraph in list order;
// a record whose part is gone left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/Header.h"
#include "tessaro/operations/ChangeListing.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/reader/DocumentPasses.h"

namespace tessaro {
namespace change_listing_test {

Revision record(std::int64_t id, RevisionType type, std::int64_t paragraph, RevisionSource source) {
  const bool removed = type == RevisionType::deletion;
  Revision r = Revision::make(id, type, "Ann", paragraph, removed ? std::optional<std::string>("old") : std::nullopt,
                              removed ? std::nullopt : std::optional<std::string>("new"), {});
  r.source = std::move(source);
  return r;
}

TEST(ChangeListingTest, RecordsAreOrderedByPartThenParagraphAndKeepTheirOrderWithinOne) {
  WordDocument document;
  for (const char* text : {"a", "b", "c"}) document.appendParagraph(Paragraph(text));
  document.headers.push_back(Header::withText("h", "hdr1", HeaderFooterType::default_));
  const std::string headerKey = "word/" + document.headers.get()[0].fileName();
  document.revisions.revisions = std::vector<Revision>{
      record(1, RevisionType::insertion, 2, RevisionSource::body()),
      record(2, RevisionType::deletion, 0, RevisionSource::header("hdr1")),
      record(3, RevisionType::insertion, 0, RevisionSource::body()),
      record(4, RevisionType::deletion, 2, RevisionSource::body()),
      record(5, RevisionType::insertion, 1, RevisionSource::footnote(7)),
      record(6, RevisionType::insertion, 0, RevisionSource::header("gone")),
      record(7, RevisionType::insertion, 0, RevisionSource::body()),
      record(8, RevisionType::deletion, 0, RevisionSource::header("hdr1")),
  };
  const ChangeListing listing = ChangeListing::of(document);
  struct Row {
    std::int64_t id;
    std::string part;
    std::int64_t paragraph;
  };
  const std::vector<Row> expected{{3, kDocumentPart, 0}, {7, kDocumentPart, 0}, {1, kDocumentPart, 2},
                                  {4, kDocumentPart, 2}, {5, "word/footnotes.xml", 1}, {2, headerKey, 0},
                                  {8, headerKey, 0}};
  ASSERT_EQ(listing.size(), expected.size());
  const std::vector<ListedChange> copies = listChanges(document);
  ASSERT_EQ(copies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const ListedChangeView row = listing[i];
    EXPECT_EQ(row.id, expected[i].id);
    EXPECT_EQ(row.part, expected[i].part);
    EXPECT_EQ(row.paragraphIndex, expected[i].paragraph);
    EXPECT_EQ(row.author, "Ann");
    EXPECT_EQ(row.type, row.id % 2 == 1 ? "ins" : "del");
    EXPECT_EQ(row.originalText != nullptr, row.type == "del");
    EXPECT_EQ(row.newText != nullptr, row.type == "ins");
    EXPECT_EQ(listing.met(i), nullptr);
    // The copies the other callers take are the same changes.
    EXPECT_EQ(copies[i].id, row.id);
    EXPECT_EQ(copies[i].part, row.part);
    EXPECT_EQ(copies[i].type, row.type);
    EXPECT_EQ(copies[i].originalText, row.originalText ? std::optional<std::string>(*row.originalText) : std::nullopt);
  }
}

// A body long enough to be placed in stretches side by side is placed as one
// walk in order places it: numbers run on across stretches and tables, the
// first paragraph whose runs carry a change keeps it, one that only holds
// it gives way to one that carries it even far later, and of paragraphs
// that only hold it the first keeps it.
TEST(ChangeListingTest, ALongBodyIsPlacedAsOneWalkInOrderPlacesIt) {
  WordDocument document;
  constexpr int kBlocks = 6000;
  // Block b: what its paragraph holds, and the change its run carries.
  std::map<int, std::vector<std::int64_t>> held{{100, {1}}, {5500, {1}}, {200, {2}}, {5800, {2}}, {300, {3}},
                                                {4000, {3}}};
  std::map<int, std::int64_t> carried{{5500, 1}, {200, 2}, {5800, 2}};
  for (std::int64_t k = 0; k < 12; ++k) {
    held[static_cast<int>(k * 500 + 7)].push_back(100 + k);
    carried[static_cast<int>(k * 500 + 7)] = 100 + k;
  }
  std::vector<Revision> records;
  for (const std::int64_t id : {1, 2, 3}) records.push_back(record(id, RevisionType::insertion, 0, RevisionSource::body()));
  for (std::int64_t k = 0; k < 12; ++k) records.push_back(record(100 + k, RevisionType::insertion, 0, RevisionSource::body()));
  const auto recordOf = [&](std::int64_t id) {
    return *std::find_if(records.begin(), records.end(), [&](const Revision& r) { return r.id == id; });
  };
  for (int b = 0; b < kBlocks; ++b) {
    if (b % 1000 == 999) {
      // Tables between the paragraphs: their cells' paragraphs are counted too.
      Table table;
      TableCell cell;
      cell.children = {BodyChild::paragraph(Paragraph("x")), BodyChild::paragraph(Paragraph("y"))};
      table.rows.push_back(TableRow({cell, cell}, {}));
      document.body.children.push_back(BodyChild::table(table));
      continue;
    }
    Paragraph paragraph("p" + std::to_string(b));
    if (const auto at = held.find(b); at != held.end()) {
      for (const std::int64_t id : at->second) paragraph.extras.edit().revisions.push_back(recordOf(id));
    }
    if (const auto at = carried.find(b); at != carried.end()) paragraph.editRun(0)->revisionId = at->second;
    document.appendParagraph(std::move(paragraph));
  }
  document.revisions.revisions = records;
  // A paragraph's number: how many the walk of the whole body meets before it.
  std::map<std::string, std::int64_t> numberOf;
  std::int64_t count = 0;
  reader::forEachNumberedParagraph(document.body.children.get(),
                                   [&](const Paragraph& paragraph) { numberOf[paragraph.getText()] = count++; });
  const auto at = [&](int block) { return numberOf.at("p" + std::to_string(block)); };
  std::map<std::int64_t, std::int64_t> expected{{1, at(5500)}, {2, at(200)}, {3, at(300)}};
  for (std::int64_t k = 0; k < 12; ++k) expected[100 + k] = at(static_cast<int>(k * 500 + 7));

  const ChangeListing listing = ChangeListing::of(document);
  ASSERT_EQ(listing.size(), expected.size());
  std::int64_t last = -1;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const ListedChangeView row = listing[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(row.paragraphIndex, expected.at(row.id));
    EXPECT_LE(last, row.paragraphIndex);
    last = row.paragraphIndex;
  }
}

// The records of notes are listed in text order, the notes in their part's
// order, whatever order the list holds them in: a tracked replace in a note
// that already held changes added its records after them, so the session
// listed them last where the saved file, reopened, listed them where their
// text stands.
TEST(ChangeListingTest, NoteRecordsAreListedInTextOrderNoteByNote) {
  WordDocument document;
  document.appendParagraph(Paragraph("body"));
  // Each note: its runs' texts and the change each carries.
  const std::vector<std::pair<std::int64_t, std::vector<std::pair<const char*, std::int64_t>>>> notes = {
      {1, {{"a", 11}, {"b", 3}, {"c", 12}}},
      {2, {{"d", 5}, {"e", 4}}},
  };
  std::vector<Revision> records;
  for (const auto& [id, runs] : notes) {
    Note note(NoteKind::endnote, id, "", 0);
    std::vector<tessaro::Run> built;
    for (const auto& [text, change] : runs) {
      tessaro::Run run(text, RunProperties());
      run.revisionId = change;
      built.push_back(run);
    }
    Paragraph paragraph(built, ParagraphProperties());
    for (const auto& [text, change] : runs) {
      const Revision made = record(change, RevisionType::insertion, 0, RevisionSource::endnote(id));
      paragraph.extras.edit().revisions.push_back(made);
      records.push_back(made);
    }
    note.bodyChildren.push_back(BodyChild::paragraph(std::move(paragraph)));
    document.endnotes.notes.push_back(std::move(note));
  }
  // The list in id order, as edits append them.
  std::sort(records.begin(), records.end(), [](const Revision& a, const Revision& b) { return a.id < b.id; });
  document.revisions.revisions = records;
  const ChangeListing listing = ChangeListing::of(document);
  std::vector<std::int64_t> listed;
  for (std::size_t i = 0; i < listing.size(); ++i) listed.push_back(listing[i].id);
  EXPECT_EQ(listed, (std::vector<std::int64_t>{11, 3, 12, 5, 4}));
}

}  // namespace change_listing_test
}  // namespace tessaro
