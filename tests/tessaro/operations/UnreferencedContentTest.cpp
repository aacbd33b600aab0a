/*
 * Runs document edits on small WordprocessingML bodies that refer to footnote 5 and checks whether
 * that note is still listed afterwards. Both tests are table-driven: a case gives a body and the
 * expected outcome, the loop builds a package with a matching footnotes part, reads it, applies
 * the edit and looks for id 5 in what getFootnotes returns. The first test varies the edit, the
 * second keeps to deleteParagraph and varies how the mark is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ReadPackage.h"
#include "tessaro/operations/ContentControlEditing.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/operations/ParagraphEditing.h"
#include "tessaro/operations/TableOperations.h"

namespace tessaro {
namespace unreferenced_content_test {

// The library's edits that take content away drop the note whose last mark
// that content held themselves, whoever calls them; the model's own member
// leaves it, for the edits built on it.
TEST(UnreferencedContentTest, TheOperationsTakingAMarkAwayTakeItsNote) {
  const std::string marked = "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"5\"/></w:r></w:p>";
  const std::string plain = "<w:p><w:r><w:t>Plain</w:t></w:r></w:p>";
  const auto cell = [](const std::string& p) { return "<w:tc>" + p + "</w:tc>"; };
  // The only mark sits in row 0, column 0 of a two by two table, so deleting that row, that
  // column, that cell's text or the whole table each removes it, while an edit at row 1, column 1
  // leaves it alone.
  const std::string table = plain +
                            "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                            "<w:tr>" + cell(marked) + cell(plain) + "</w:tr><w:tr>" + cell(plain) + cell(plain) +
                            "</w:tr></w:tbl>" + plain;
  const std::string control =
      plain + "<w:sdt><w:sdtPr><w:id w:val=\"77\"/></w:sdtPr><w:sdtContent>" + marked + "</w:sdtContent></w:sdt>" + plain;
  // The rows expecting true matter as much as the others: they fail if an edit drops a note whose
  // mark is still in the body, or if the model's own member starts dropping notes.
  const struct {
    const char* name;
    std::string body;
    std::function<void(WordDocument&)> edit;
    bool noteStays;
  } cases[] = {
      {"deleteParagraph", plain + marked + plain, [](WordDocument& d) { deleteParagraph(d, 1); }, false},
      {"updateParagraph", plain + marked + plain, [](WordDocument& d) { updateParagraph(d, 1, "New"); }, false},
      {"the model's deleteParagraph alone", plain + marked + plain, [](WordDocument& d) { d.deleteParagraph(1); },
       true},
      {"deleteTable", table, [](WordDocument& d) { deleteTable(d, 0); }, false},
      {"deleteTableRow", table, [](WordDocument& d) { deleteTableRow(d, 0, 0); }, false},
      {"deleteTableColumn", table, [](WordDocument& d) { deleteTableColumn(d, 0, 0); }, false},
      {"updateCell", table, [](WordDocument& d) { updateCell(d, 0, 0, 0, "New"); }, false},
      {"updateCell of another cell", table, [](WordDocument& d) { updateCell(d, 0, 1, 1, "New"); }, true},
      {"deleteContentControl", control, [](WordDocument& d) { deleteContentControl(d, 77, false); }, false},
      {"deleteContentControl keeping its content", control,
       [](WordDocument& d) { deleteContentControl(d, 77, true); }, true},
      {"updateContentControl", control, [](WordDocument& d) { updateContentControl(d, 77, "New"); }, false},
      {"replaceContentControlContent", control,
       [](WordDocument& d) { replaceContentControlContent(d, 77, "<w:p><w:r><w:t>New</w:t></w:r></w:p>"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new package for each case keeps one edit from affecting the next. The note's id must equal
    // the w:id in the mark.
    packagetest::Package package = packagetest::Package::minimal(c.body);
    package.set("word/footnotes.xml", std::string("<w:footnotes") + packagetest::kWordNamespaces +
                                          "><w:footnote w:id=\"5\"><w:p><w:r><w:t>Note</w:t></w:r></w:p>"
                                          "</w:footnote></w:footnotes>");
    operationstest::ReadPackage read(package);
    c.edit(read.document);
    const auto notes = getFootnotes(read.document);
    // With no notes left any_of gives false, which is what the removing cases expect. EXPECT_EQ
    // lets the remaining cases run after a failure.
    EXPECT_EQ(std::any_of(notes.begin(), notes.end(), [](const NoteInfo& n) { return n.id == 5; }), c.noteStays);
  }
}

// A mark is found by its id whatever its other attributes hold: a value
// with ">" standing before the id hid the mark, so a note still referred
// to went with the paragraph of its other mark, and one no longer referred
// to stayed.
TEST(UnreferencedContentTest, AMarkWithAngleBracketInAValueBeforeItsIdCounts) {
  // The attributes text goes straight after the element name, so it must be empty or begin with a
  // space.
  const auto marked = [](const std::string& attributes) {
    return "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference" + attributes + " w:id=\"5\"/></w:r></w:p>";
  };
  const std::string odd = " w14:note=\"a>b\"";
  const std::string plain = "<w:p><w:r><w:t>Plain</w:t></w:r></w:p>";
  // The cases cover both ways of missing a mark. Paragraph 1 is the one deleted: in the first case
  // the odd mark survives in paragraph 2 and must hold the note, in the second it is the only mark
  // and goes.
  const struct {
    const char* name;
    std::string body;
    bool noteStays;
  } cases[] = {
      {"the mark standing elsewhere keeps it", plain + marked("") + marked(odd), true},
      {"the mark taken away takes it", plain + marked(odd) + plain, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::Package package = packagetest::Package::minimal(c.body);
    package.set("word/footnotes.xml", std::string("<w:footnotes") + packagetest::kWordNamespaces +
                                          "><w:footnote w:id=\"5\"><w:p><w:r><w:t>Note</w:t></w:r></w:p>"
                                          "</w:footnote></w:footnotes>");
    operationstest::ReadPackage read(package);
    deleteParagraph(read.document, 1);
    const auto notes = getFootnotes(read.document);
    EXPECT_EQ(std::any_of(notes.begin(), notes.end(), [](const NoteInfo& n) { return n.id == 5; }), c.noteStays);
  }
}

}  // namespace unreferenced_content_test
}  // namespace tessaro
