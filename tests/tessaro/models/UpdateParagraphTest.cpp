/*
 * Checks what replacing a paragraph's text does to the comment anchors and tracked changes it
 * holds. One test parses a lone paragraph from XML, updates it and compares the XML written back.
 * The other reads a whole package, updates its first paragraph, and expects the same list of
 * changes from the document in memory and from its saved copy read again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/reader/ParagraphReader.h"
#include "tessaro/reader/ReaderFixture.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace update_paragraph_test {

using namespace std::chrono;

// A body of one paragraph read from XML, as a document holds it.
WordDocument documentWith(const std::string& paragraphXML) {
  // Static storage keeps these empty collections alive after the call returns, for as long as a
  // document built from them can be in use.
  static const RelationshipsCollection relationships;
  static const std::vector<reader::StyleInfo> styles;
  static const Numbering numbering;
  const reader::BlockReadContext context{relationships, styles, numbering, sys_days{year{2030} / 1 / 1}};
  readertest::Fixture fixture(paragraphXML);
  WordDocument document;
  document.appendParagraph(reader::parseParagraph(*fixture.part, fixture.element(), context));
  // Starts the document with no part marked as changed, so a mark found later can only come from
  // the edit under test.
  document.modifiedParts.clear();
  return document;
}

// Needs a body whose first block is a paragraph, since the result of asParagraph() is dereferenced
// unchecked.
std::string xmlOf(const WordDocument& document) { return document.body.children[0].asParagraph()->toXML(); }

// The expected XML reuses this run as it stands, so its character style has to survive the update
// along with the mark.
constexpr const char* kReference =
    "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"0\"/></w:r>";

// New text replaces the runs, but a comment's range markers and the run of its
// reference mark stay, so the comment is still anchored and shown.
TEST(UpdateParagraphTest, CommentAnchorsStayAndEverythingElseFollowsTheNewText) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::string text;
  };
  // In the first case the new run takes the place of "old ", "tail" goes, and the hyperlink stays
  // with its own run, so the text reads "newlink" and not "new". In the last case the footnote
  // reference goes with the old runs: only a comment's mark is kept. New runs carry no formatting,
  // whatever the old ones had.
  const std::vector<Case> cases = {
      {"range and reference around the text",
       std::string("<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:commentRangeStart w:id=\"0\"/>"
                   "<w:r><w:rPr><w:b/></w:rPr><w:t>old </w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>link</w:t>"
                   "</w:r></w:hyperlink><w:r><w:t>tail</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>") +
           kReference + "</w:p>",
       std::string("<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:commentRangeStart w:id=\"0\"/>"
                   "<w:r><w:t>new</w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"
                   "<w:commentRangeEnd w:id=\"0\"/>") +
           kReference + "</w:p>",
       "newlink"},
      {"a point comment ahead of the text",
       std::string("<w:p>") + kReference + "<w:r><w:t>old</w:t></w:r></w:p>",
       std::string("<w:p>") + kReference + "<w:r><w:t>new</w:t></w:r></w:p>", "new"},
      {"a reference run that also held text and a tab keeps only the mark",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t><w:tab/><w:commentReference w:id=\"3\"/></w:r></w:p>",
       "<w:p><w:r><w:t>new</w:t></w:r><w:r><w:commentReference w:id=\"3\"/></w:r></w:p>", "new"},
      {"no comment: one run, unformatted",
       "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>",
       "<w:p><w:r><w:t>new</w:t></w:r></w:p>", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocument document = documentWith(c.before);
    const WordDocument before = document;
    document.updateParagraph(0, "new");
    EXPECT_EQ(xmlOf(document), c.after);
    EXPECT_EQ(document.body.children[0].asParagraph()->getText(), c.text);
    EXPECT_TRUE(document.modifiedParts.count("word/document.xml"));
    EXPECT_EQ(xmlOf(before), c.before);  // a copy taken before keeps what was read
  }
}

// Writes each change as id, type and text, closed by a bar. The new text comes first, then the
// original text, and "-" stands for a change with neither, so "5 ins |" means a text that is
// present but empty.
std::string changesListed(const WordDocument& document) {
  std::string out;
  for (const ListedChange& change : listChanges(document)) {
    out += std::to_string(change.id) + " " + change.type + " " +
           change.newText.value_or(change.originalText.value_or("-")) + "|";
  }
  return out;
}

// A change whose text the new text replaced while the run of a comment's
// reference mark it also held stays lists no text any more: the session
// lists what a reopen of its save lists.
TEST(UpdateParagraphTest, AChangeLeftHoldingAReferenceMarkListsNoText) {
  // Puts the reference run inside the change, after the given run, so the change still holds
  // something once its text is gone.
  const auto wrapped = [](const char* kind, const char* inner) {
    return std::string("<w:") + kind + " w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\">" + inner +
           kReference + "</w:" + kind + ">";
  };
  // The listing is given as first read and as expected after the update. In the deletion case
  // "kept" lies outside the change, and the deleted text still goes with the update.
  const struct {
    const char* name;
    std::string paragraph;
    const char* read;
    const char* updated;
  } cases[] = {
      {"an insertion", "<w:p>" + wrapped("ins", "<w:r><w:t>old</w:t></w:r>") + "</w:p>", "5 ins old|", "5 ins |"},
      {"a deletion", "<w:p><w:r><w:t>kept</w:t></w:r>" + wrapped("del", "<w:r><w:delText>gone</w:delText></w:r>") +
                         "</w:p>",
       "5 del gone|", "5 del |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared ahead of the document, so it is destroyed after the document that was read from a
    // file under it.
    packagetest::TemporaryRoot root;
    WordDocument document =
        DocxReader::read(packagetest::Package::minimal(c.paragraph).writeTo(root.input("in.docx")));
    // Shows that the text was listed before the update, so its absence afterwards is the update's
    // doing.
    EXPECT_EQ(changesListed(document), c.read);
    document.updateParagraph(0, "new");
    EXPECT_EQ(changesListed(document), c.updated);
    const std::string saved = root.input("saved.docx").string();
    DocxWriter::write(document, saved);
    // Compared with the same string as the document in memory, so a difference between the session
    // and the saved file fails here.
    EXPECT_EQ(changesListed(DocxReader::read(saved)), c.updated);
  }
}

}  // namespace update_paragraph_test
}  // namespace tessaro
