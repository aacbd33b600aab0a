// The order and the fields of the listing of tracked changes, made from the
// records as the document holds them: the body first, the other parts by
// key, by paragraph within a part, records of one paragraph in list order;
// a record whose part is gone left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/Header.h"
#include "tessaro/operations/ChangeListing.h"
#include "tessaro/operations/RevisionReview.h"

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

}  // namespace change_listing_test
}  // namespace tessaro
