#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Corpus.h"
#include "tessaro/errors/RevisionError.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace revision_review_corpus_test {

// Real documents with tracked changes in the body: every revision accepted
// (rejected) and saved, read again, holds none of them. (Changes the listing
// never held stay: paragraph-mark insertions, and a deletion nested in an
// accepted insertion, which surfaces once its wrapper is gone.)
TEST(RevisionReviewCorpus, ResolvedRevisionsAreGoneAfterASave) {
  const char* names[] = {
      "docx-rs__history.docx",           "docx-rs__comment_in_delete_in_insert.docx",
      "docx-rs__insert_table.docx",      "docx-rs__paragraph_property_change.docx",
      "openxmlsdk__Comment024.docx",     "docx4j__sample-docxv2.docx",
  };
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  for (const char* name : names) {
    const std::filesystem::path source = velnor::testing::corpusFolder("public") / name;
    if (!std::filesystem::exists(source)) continue;
    for (const bool accept : {true, false}) {
      const std::string where = std::string(name) + (accept ? " accepted" : " rejected");
      WordDocument document = DocxReader::read(source.string());
      const auto before = getRevisions(document);
      EXPECT_FALSE(before.empty()) << where;
      try {
        accept ? tryAcceptAllRevisions(document) : tryRejectAllRevisions(document);
      } catch (const RevisionError& error) {
        ADD_FAILURE() << where << ": " << error.what();
      }
      const std::string saved = root.input(accept ? "accepted.docx" : "rejected.docx").string();
      DocxWriter::write(document, saved);
      for (const RevisionSummary& left : getRevisions(DocxReader::read(saved))) {
        for (const RevisionSummary& listed : before) {
          EXPECT_FALSE(left.id == listed.id && left.type == listed.type) << where << " " << left.type << left.id;
        }
      }
    }
  }
}

}  // namespace revision_review_corpus_test
}  // namespace tessaro
