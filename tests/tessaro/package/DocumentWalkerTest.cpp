/*
 * Checks the order in which DocumentWalker::walkAllParagraphs reaches paragraphs and the part key
 * it passes along with each. A walk is recorded as a list of text and key pairs, so one comparison
 * covers what was visited, in which order and under which key. The hand-built documents point at
 * local child lists, while the last test fills a WordDocument and expects the same order of parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessaro/package/DocumentWalker.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {
namespace document_walker_test {

using Visits = std::vector<std::pair<std::string, std::string>>;

// The key arrives as a string_view and is copied into a string, so the recorded pairs do not
// depend on how long the viewed characters live.
Visits walk(const WalkedDocument& document) {
  Visits visits;
  DocumentWalker::walkAllParagraphs(
      document, [&](const Paragraph& p, std::string_view key) { visits.emplace_back(p.getText(), std::string(key)); });
  return visits;
}

TEST(DocumentWalkerTest, EmptyDocumentVisitsNothing) { EXPECT_TRUE(walk({}).empty()); }

TEST(DocumentWalkerTest, BodyOrderAndCellContentInItsOrder) {
  Table nested(1, 1, {});
  nested.rows[0].edit().cells[0] = TableCell("nested");
  Table table(1, 2, {});
  table.rows[0].edit().cells[0] = TableCell("cell 1");
  table.rows[0].edit().cells[1] = TableCell("cell 2");
  // Taken by reference, so the insert below changes the cell inside the table. The cell already
  // holds the paragraph "cell 2", which is why "nested" is expected between "cell 1" and "cell 2".
  auto& cell2 = table.rows[0].edit().cells[1].edit().children;
  cell2.insert(cell2.begin(), BodyChild::table(nested));  // before the cell's paragraph
  std::vector<BodyChild> inControl{BodyChild::paragraph(Paragraph("in control"))};
  // The bookmark marker and the raw element hold no paragraph and must add no visit. The other
  // four children yield six visits, three of them from the table.
  const std::vector<BodyChild> body{
      BodyChild::paragraph(Paragraph("first")),
      BodyChild::table(table),
      BodyChild::bookmarkMarker({}),
      BodyChild::rawBlockElement({"customXml", "<w:customXml/>"}),
      BodyChild::contentControl({}, inControl),
      BodyChild::paragraph(Paragraph("last")),
  };
  // Content of tables and content controls carries the body's key, because it lies in the same
  // part.
  const std::string key = "word/document.xml";
  EXPECT_EQ(
      walk({&body}),
      (Visits{{"first", key}, {"cell 1", key}, {"nested", key}, {"cell 2", key}, {"in control", key}, {"last", key}}));
}

TEST(DocumentWalkerTest, PartKeysAndPartOrder) {
  const std::vector<BodyChild> note{BodyChild::paragraph(Paragraph("note"))};
  const std::vector<BodyChild> body{BodyChild::paragraph(Paragraph("body"))};
  const std::vector<BodyChild> header{BodyChild::paragraph(Paragraph("header"))};
  const std::vector<BodyChild> footer{BodyChild::paragraph(Paragraph("footer"))};
  // The document holds only the addresses of these lists, so they must outlive the walk.
  WalkedDocument document{&body};
  // Endnotes are filled in before footnotes, yet footnotes are expected first: the order of parts
  // is the walker's, not that of filling. Both share one list, so only the key tells the two
  // visits apart.
  document.endnotes.push_back(&note);
  document.footnotes.push_back(&note);
  // Without a file name the key follows from the type, here headerFirst.xml. The next header has a
  // name, header2.xml, and that name is used instead.
  document.headers.push_back({{"rId1", HeaderFooterType::first, std::nullopt}, &header});
  document.headers.push_back({{"rId2", HeaderFooterType::default_, "header2.xml"}, &header});
  document.footers.push_back({{"rId3", HeaderFooterType::even, std::nullopt}, &footer});
  EXPECT_EQ(walk(document), (Visits{{"body", "word/document.xml"},
                                    {"header", "word/headerFirst.xml"},
                                    {"header", "word/header2.xml"},
                                    {"footer", "word/footerEven.xml"},
                                    {"note", "word/footnotes.xml"},
                                    {"note", "word/endnotes.xml"}}));
}

// A document is walked through its own lists: a header made in memory is
// keyed by its type, one read from a package by its part's file name.
TEST(DocumentWalkerTest, WalksADocument) {
  WordDocument document;
  document.body.children.push_back(BodyChild::paragraph(Paragraph("body")));
  document.headers.push_back(Header::withText("made", "rId1", HeaderFooterType::first));
  Header read = Header::withText("read", "rId2", HeaderFooterType::default_);
  // Without this name the header would be keyed by its type, as "made" is.
  read.setOriginalFileName("header2.xml");
  document.headers.push_back(read);
  // Neither type nor file name is set on this footer, and its expected key is word/footer1.xml.
  Footer footer;
  footer.bodyChildren.push_back(BodyChild::paragraph(Paragraph("footer")));
  document.footers.push_back(footer);
  Note endnote(NoteKind::endnote);
  endnote.bodyChildren.push_back(BodyChild::paragraph(Paragraph("endnote")));
  document.endnotes.notes.push_back(endnote);
  Note footnote(NoteKind::footnote);
  footnote.bodyChildren.push_back(BodyChild::paragraph(Paragraph("footnote")));
  document.footnotes.notes.push_back(footnote);

  Visits visits;
  DocumentWalker::walkAllParagraphs(document, [&](const Paragraph& p, std::string_view key) {
    visits.emplace_back(p.getText(), std::string(key));
  });
  EXPECT_EQ(visits, (Visits{{"body", "word/document.xml"},
                            {"made", "word/headerFirst.xml"},
                            {"read", "word/header2.xml"},
                            {"footer", "word/footer1.xml"},
                            {"footnote", "word/footnotes.xml"},
                            {"endnote", "word/endnotes.xml"}}));
}

}  // namespace document_walker_test
}  // namespace tessaro
