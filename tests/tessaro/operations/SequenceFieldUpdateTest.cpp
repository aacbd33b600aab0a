/*
 * Checks how SEQ fields are renumbered and how the new numbers are written into the stored
 * results. updateAllFields walks the body, then headers, footers and notes, keeps one counter for
 * each identifier, rewrites results that differ and returns the last number each identifier
 * reached. It marks the parts it changed, so most tests clear modifiedParts first and compare the
 * set afterwards. The expected numbers depend on document order, which the helpers here follow
 * when they collect what is shown. Later tests go through a real package, with a save and tracked
 * changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FieldDocuments.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/SequenceFieldUpdate.h"
#include "tessaro/operations/TextReplacement.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace sequence_field_update_test {

using namespace fieldtest;
using Numbers = std::map<std::string, std::int64_t>;
using Format = SequenceField::SequenceFormat;

// What the body's paragraphs show, top level first, in body order (tables
// and controls entered).
void collectShown(const std::vector<BodyChild>& children, std::vector<std::string>& shown) {
  // Appends in the order the fields are numbered: a table row by row, each cell from its first
  // child to its last, nested tables where they stand. Position n in the list can thus be compared
  // with the nth result shown. Children of other kinds add nothing.
  for (const BodyChild& child : children) {
    if (const Paragraph* paragraph = child.asParagraph()) {
      for (auto& text : shownResults(*paragraph)) shown.push_back(text);
    } else if (const Table* table = child.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) collectShown(cell->children, shown);
      }
    } else if (const auto* control = child.asContentControl()) {
      collectShown(control->children, shown);
    }
  }
}
std::vector<std::string> shownIn(const std::vector<BodyChild>& children) {
  std::vector<std::string> shown;
  collectShown(children, shown);
  return shown;
}
std::vector<std::string> bodyShown(const WordDocument& document) { return shownIn(document.body.children.get()); }

// The marks left by appending are cleared, so whatever a test finds in modifiedParts was put there
// by the update.
WordDocument documentOf(std::vector<Paragraph> paragraphs) {
  WordDocument document;
  for (auto& paragraph : paragraphs) document.appendParagraph(std::move(paragraph));
  document.modifiedParts.clear();
  return document;
}

// The stale results 3, 9, 1, 7 become 1, 1, 2, 3, because "Table" has a counter of its own and
// does not advance "Figure". The returned map holds the last number of each identifier.
TEST(SequenceFieldUpdateTest, NumbersEachIdentifierInDocumentOrder) {
  WordDocument document = documentOf({wholeFieldParagraph("Figure", "3"), wholeFieldParagraph("Table", "9"),
                                      wholeFieldParagraph("Figure", "1"), wholeFieldParagraph("Figure", "7")});
  // Taken before the update, to show that rewriting a result does not reach into an earlier copy
  // of the document.
  const WordDocument before = document;
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"Figure", 3}, {"Table", 1}}));
  EXPECT_EQ(bodyShown(document), (std::vector<std::string>{"1", "1", "2", "3"}));
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml"}));
  // A copy taken before shares nothing that changed.
  EXPECT_EQ(bodyShown(before), (std::vector<std::string>{"3", "9", "1", "7"}));

  // Numbers already right: nothing changes, nothing is marked, the counts stand.
  document.modifiedParts.clear();
  // The counts come from numbering the fields, not from rewriting them, so they are the same when
  // nothing had to be written.
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"Figure", 3}, {"Table", 1}}));
  EXPECT_TRUE(document.modifiedParts.empty());
  WordDocument empty;
  EXPECT_EQ(updateAllFields(empty, true), Numbers{});
}

TEST(SequenceFieldUpdateTest, ShowsTheNumberInTheFieldsFormat) {
  const struct {
    Format format;
    // What the fourth field must show, after three with the same identifier.
    const char* fourth;
  } cases[] = {
      {Format::arabic, "4"}, {Format::roman, "IV"}, {Format::lowerRoman, "iv"},
      {Format::alphabetic, "D"}, {Format::lowerAlphabetic, "d"},
  };
  for (const auto& c : cases) {
    // Three fields bring the counter to 3. The format is no part of the sequence, so the two
    // fields added below take 4 and 5 whatever format they use.
    std::vector<Paragraph> paragraphs(3, wholeFieldParagraph("Figure", "?"));
    paragraphs.push_back(wholeFieldParagraph(SequenceField{"Figure", c.format}, "4"));
    // The same field spread over several runs, with spaces around its instruction, to take the
    // other way of finding and rewriting a result.
    paragraphs.push_back(spreadFieldParagraph(" " + SequenceField{"Figure", c.format}.fieldInstruction() + " ",
                                              tessaro::Run("0", {})));
    WordDocument document = documentOf(paragraphs);
    updateAllFields(document, false);
    EXPECT_EQ(bodyShown(document)[3], c.fourth) << c.fourth;
    EXPECT_EQ(bodyShown(document)[4], formatSequenceNumber(5, c.format)) << c.fourth;
  }
}

// A restart belongs to the field that asks for it: the third value of SequenceField is the heading
// level after which its numbering goes back to 1.
TEST(SequenceFieldUpdateTest, RestartsAfterHeadingsOfTheResetLevel) {
  const SequenceField byChapter{"Figure", Format::arabic, 1};
  // A heading counts before the fields in its own paragraph, so a field inside a "Heading 1" shows
  // 1 and not 2. Only top-level headings of the level asked for restart the numbering. Where no
  // such heading occurs, the fields simply run on: level 2 with just a "Heading 1" above gives 1,
  // 2, 3.
  const struct {
    const char* name;
    std::vector<BodyChild> body;
    std::vector<std::string> shown;
  } cases[] = {
      {"two chapters",
       {BodyChild::paragraph(headingParagraph("Heading 1")), BodyChild::paragraph(wholeFieldParagraph(byChapter, "")),
        BodyChild::paragraph(wholeFieldParagraph(byChapter, "")),
        BodyChild::paragraph(headingParagraph("Heading 1")), BodyChild::paragraph(wholeFieldParagraph(byChapter, ""))},
       {"1", "2", "1"}},
      {"identifier without the space, any case",
       {BodyChild::paragraph(wholeFieldParagraph(byChapter, "")), BodyChild::paragraph(headingParagraph("Heading1")),
        BodyChild::paragraph(wholeFieldParagraph(byChapter, "")), BodyChild::paragraph(headingParagraph("heading1")),
        BodyChild::paragraph(wholeFieldParagraph(byChapter, ""))},
       {"1", "1", "1"}},
      {"the field in the heading itself",
       {BodyChild::paragraph(wholeFieldParagraph(byChapter, "")),
        BodyChild::paragraph(wholeFieldParagraph(byChapter, "", "Heading 1"))},
       {"1", "1"}},
      {"other levels and look-alikes do not restart",
       {BodyChild::paragraph(wholeFieldParagraph(byChapter, "")), BodyChild::paragraph(headingParagraph("Heading 2")),
        BodyChild::paragraph(headingParagraph("Heading10")), BodyChild::paragraph(headingParagraph("Heading")),
        BodyChild::paragraph(headingParagraph("Subheading1")), BodyChild::paragraph(wholeFieldParagraph(byChapter, ""))},
       {"1", "2"}},
      {"headings in tables and controls are not counted",
       {BodyChild::paragraph(wholeFieldParagraph(byChapter, "")),
        tableOf({{BodyChild::paragraph(headingParagraph("Heading 1"))}}),
        BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(headingParagraph("Heading 1"))}),
        BodyChild::paragraph(wholeFieldParagraph(byChapter, ""))},
       {"1", "2"}},
      {"a level no heading has restarts once",
       {BodyChild::paragraph(headingParagraph("Heading 1")),
        BodyChild::paragraph(wholeFieldParagraph(SequenceField{"F", Format::arabic, 2}, "")),
        BodyChild::paragraph(wholeFieldParagraph(SequenceField{"F", Format::arabic, 2}, "")),
        BodyChild::paragraph(wholeFieldParagraph(SequenceField{"F", Format::arabic, 2}, ""))},
       {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    WordDocument document;
    document.body.children = c.body;
    updateAllFields(document, false);
    EXPECT_EQ(bodyShown(document), c.shown) << c.name;
  }
}

TEST(SequenceFieldUpdateTest, CountsThroughTablesAndControlsInDocumentOrder) {
  WordDocument document;
  // A cell holding a nested table between two paragraphs: the nested
  // table's field comes between theirs.
  BodyChild nested = tableOf({{BodyChild::paragraph(wholeFieldParagraph("F", "x"))}});
  // In order: 1 for the first paragraph, 2 to 4 for the cell with the nested table, 5 for the next
  // cell, 6 inside the control and 7 for the last paragraph. The raw element has no field and
  // takes no number.
  document.body.children = std::vector<BodyChild>{
      BodyChild::paragraph(wholeFieldParagraph("F", "x")),
      tableOf({{BodyChild::paragraph(wholeFieldParagraph("F", "x")), nested,
                BodyChild::paragraph(wholeFieldParagraph("F", "x"))},
               {BodyChild::paragraph(wholeFieldParagraph("F", "x"))}}),
      BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(wholeFieldParagraph("F", "x"))}),
      BodyChild::rawBlockElement({"customXml", "<w:customXml/>"}),
      BodyChild::paragraph(wholeFieldParagraph("F", "x")),
  };
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"F", 7}}));
  EXPECT_EQ(bodyShown(document), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(SequenceFieldUpdateTest, NumbersHeadersFootersAndNotesContinuingOrIsolated) {
  // Builds the same document anew for each mode, since an update changes the stored results that
  // the other mode has to start from.
  const auto build = [] {
    WordDocument document = documentOf({wholeFieldParagraph("F", ""), wholeFieldParagraph("F", "")});
    document.headers.push_back(Header("rId8", {wholeFieldParagraph("F", "")}, HeaderFooterType::default_));
    // Has nothing to number, so its part must not turn up among the changed ones.
    document.headers.push_back(Header("rId9", {Paragraph("no fields", {})}, HeaderFooterType::first));
    Footer footer("rId10", {}, HeaderFooterType::default_, std::nullopt, Alignment::center, "footer3.xml");
    footer.bodyChildren = {tableOf({{BodyChild::paragraph(wholeFieldParagraph("F", ""))}})};
    document.footers.push_back(footer);
    for (int id = 1; id <= 2; ++id) {
      Note note(NoteKind::endnote, id, "", 0);
      note.bodyChildren = {BodyChild::paragraph(wholeFieldParagraph("F", ""))};
      document.endnotes.notes.push_back(note);
    }
    return document;
  };
  // Collects in the order of numbering: body, headers, footer, endnotes. The list then reads as
  // one running sequence when the numbers continue.
  const auto shownOf = [](const WordDocument& document) {
    std::vector<std::string> shown = bodyShown(document);
    for (const auto& header : document.headers) {
      for (auto& text : shownIn(header.bodyChildren)) shown.push_back(text);
    }
    for (auto& text : shownIn(document.footers[0].bodyChildren)) shown.push_back(text);
    for (const auto& note : document.endnotes.notes) {
      for (auto& text : shownIn(note.bodyChildren)) shown.push_back(text);
    }
    return shown;
  };
  // The first header was made without a file name and is expected under the default one, while the
  // footer keeps the name it was given. Both endnotes lie in one part, which is named once.
  const std::set<std::string> changedParts{"word/document.xml", "word/header1.xml", "word/footer3.xml",
                                           "word/endnotes.xml"};

  WordDocument continuing = build();
  // Two fields in the body, then 3 in the header, 4 in the footer, 5 and 6 in the endnotes.
  EXPECT_EQ(updateAllFields(continuing, false), (Numbers{{"F", 6}}));
  EXPECT_EQ(shownOf(continuing), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(continuing.modifiedParts, changedParts);

  WordDocument isolated = build();
  // With isolated numbering the returned count is the body's alone, 2, although the endnotes count
  // to 2 as well and the header and footer to 1.
  EXPECT_EQ(updateAllFields(isolated, true), (Numbers{{"F", 2}}));
  // Each header and footer starts afresh; the endnotes share one sequence.
  EXPECT_EQ(shownOf(isolated), (std::vector<std::string>{"1", "2", "1", "1", "1", "2"}));
  EXPECT_EQ(isolated.modifiedParts, changedParts);
  // A second isolated update must find each number already right within its own sequence and mark
  // nothing.
  isolated.modifiedParts.clear();
  updateAllFields(isolated, true);
  EXPECT_TRUE(isolated.modifiedParts.empty());
}

// A result run may hold its text in the model, in raw XML or in both, and the two must not drift
// apart after an update.
TEST(SequenceFieldUpdateTest, RewritesResultRunsOfEveryShape) {
  const struct {
    const char* name;
    std::string instruction;
    std::optional<std::string> resultXML;  // else a plain text run "9"
    // Compared only for cases with raw XML. Each w:t of the run receives the whole number, so "9,
    // tab, 9" becomes "1, tab, 1" with the tab and the attributes kept.
    std::string expectedXML;
  } cases[] = {
      {"plain run", " SEQ F ", std::nullopt, ""},
      {"raw run with attributes, every w:t", " SEQ F ",
       "<w:r><w:t xml:space=\"preserve\">9</w:t><w:tab/><w:t>9</w:t></w:r>",
       "<w:r><w:t xml:space=\"preserve\">1</w:t><w:tab/><w:t>1</w:t></w:r>"},
      {"metacharacters in the instruction", " SEQ F \\* ARABIC ", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The run starts with the text "9" even when raw XML is set, so the check of run.text below
    // shows that the model's text is updated too.
    tessaro::Run result("9", {});
    if (c.resultXML) result.rawXML = *c.resultXML;
    WordDocument document = documentOf({spreadFieldParagraph(c.instruction, result)});
    updateAllFields(document, false);
    // A spread field is laid out as begin, instruction, separate, result, which puts the result at
    // index 3.
    const tessaro::Run& run = *document.body.children[0].asParagraph()->runs()[3];
    EXPECT_EQ(run.text, "1") << c.name;
    if (c.resultXML) {
      EXPECT_EQ(*run.rawXML, c.expectedXML) << c.name;
    }
  }

  // A whole field whose instruction holds regular-expression characters.
  WordDocument document = documentOf({wholeFieldParagraph(SequenceField{"F(1)", Format::roman, 2}, "x")});
  // No heading restarts the sequence here, so the field takes 1, shown as "I".
  updateAllFields(document, false);
  EXPECT_EQ(bodyShown(document), (std::vector<std::string>{"I"}));
}

TEST(SequenceFieldUpdateTest, AFieldWithoutAResultStillTakesANumber) {
  Paragraph noResult = spreadFieldParagraph(" SEQ F ", tessaro::Run("", {}));
  // Index 2 is the separate character. Without it the field has no place for a result, though its
  // instruction can still be read.
  noResult.children.erase(noResult.children.begin() + 2);  // no separate character
  // The first field takes 1 and shows nothing, so the second shows 2, and the collected list has
  // two entries for three paragraphs. The third keeps its "5" and leaves the count at 2.
  WordDocument document = documentOf({noResult, wholeFieldParagraph("F", ""),
                                      spreadFieldParagraph(" SEQ F \\* Roman ", tessaro::Run("5", {}))});
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"F", 2}}));
  // The last field does not parse as SEQ: not counted, not changed.
  EXPECT_EQ(bodyShown(document), (std::vector<std::string>{"2", "5"}));
}

// The number is still counted when it can't be written. The caller gets the count, the document
// stays unmarked and the warning is the only sign that the shown value is out of date.
TEST(SequenceFieldUpdateTest, WarnsOnStandardErrorWhenAWholeFieldShowsNoResult) {
  tessaro::Run broken;
  // The whole field sits in the raw XML of one run, with begin, instruction and end but no
  // separate character and no result to replace.
  broken.rawXML =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> SEQ Fig </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  WordDocument document = documentOf({Paragraph({broken}, {})});
  // Run twice, because the warning must come with every update and not just the first time.
  for (int time = 0; time < 2; ++time) {
    testing::internal::CaptureStderr();
    // Standard output is captured as well, to show that the message goes to standard error alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(updateAllFields(document, false), (Numbers{{"Fig", 1}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: updateAllFields could not rewrite cached value for SEQ 'Fig' (instrText: ' SEQ Fig '). "
              "Cached value may be stale; potential XML schema drift. (#54)\n");
    EXPECT_TRUE(document.modifiedParts.empty());
  }
}

// Both helpers return nothing when they find no place for the number, which leaves the caller to
// decide what to do. They work on the XML text itself, so everything outside the result must come
// back unchanged.
TEST(SequenceFieldUpdateTest, RewriteHelpersFollowTheElementShapes) {
  const std::string field = toFieldXML(SequenceField{"A"});
  // The instruction must be the field's own. Asking for " SEQ B " in a field of "A" gives nothing,
  // so one field's number can't land in another.
  EXPECT_EQ(rewriteCachedResult(field, "7", " SEQ B "), std::nullopt);
  const auto rewritten = rewriteCachedResult(field, "7", " SEQ A ");
  ASSERT_TRUE(rewritten);
  EXPECT_NE(rewritten->find("separate\"/></w:r><w:r><w:t>7</w:t></w:r>"), std::string::npos);
  // White space between the runs, and a result run with attributes.
  EXPECT_EQ(rewriteCachedResult("<w:instrText>X</w:instrText><w:fldChar w:fldCharType=\"separate\" />\n </w:r>\n"
                                "<w:r w:rsidR=\"1\"> <w:t xml:space=\"preserve\">old</w:t>",
                                "2", "X"),
            "<w:instrText>X</w:instrText><w:fldChar w:fldCharType=\"separate\" />\n </w:r>\n"
            "<w:r w:rsidR=\"1\"> <w:t xml:space=\"preserve\">2</w:t>");
  // Run properties before the text: no result found.
  EXPECT_EQ(rewriteCachedResult("<w:instrText>X</w:instrText><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                                "<w:r><w:rPr/><w:t>old</w:t></w:r>",
                                "2", "X"),
            std::nullopt);
  // Both elements begin like w:t, but neither is a text element and neither may be rewritten.
  EXPECT_EQ(rewriteCanonicalCachedText("<w:r><w:tab/><w:tbl/></w:r>", "1"), std::nullopt);
  // Cut anywhere, the XML gives a result or nothing, never a failure.
  const std::string spaced = "<w:instrText> SEQ A </w:instrText><w:fldChar w:fldCharType=\"separate\"/> </w:r> "
                             "<w:r> <w:t a=\"1\">x</w:t></w:r>";
  // Tries each prefix from the empty one to the whole text, in both the compact and the spaced
  // form. A search that ran past the end of a cut tag would throw here.
  for (const std::string& whole : {field, spaced}) {
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
      const std::string_view prefix = std::string_view(whole).substr(0, cut);
      EXPECT_NO_THROW(rewriteCachedResult(prefix, "1", " SEQ A "));
      EXPECT_NO_THROW(rewriteCanonicalCachedText(prefix, "1"));
    }
  }
  // The replacement is escaped on its way into the XML, so callers pass plain text.
  EXPECT_EQ(rewriteCanonicalCachedText("<w:r><w:t>a</w:t></w:r>", "<&>"), "<w:r><w:t>&lt;&amp;&gt;</w:t></w:r>");
}

// A caption as Word writes it: the field spread over runs.
std::string wordCaption(const std::string& instruction, const std::string& shown) {
  // Neither argument is escaped. The result run carries properties before its text, so comparing
  // an updated caption with a new wordCaption() also shows that those properties were kept.
  return "<w:p><w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:instrText xml:space=\"preserve\">" +
         instruction +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:rPr><w:noProof/></w:rPr><w:t>" +
         shown + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

TEST(SequenceFieldUpdateTest, RenumbersAReadPackageAndSavesOnlyWhatChanged) {
  using packagetest::Package;
  packagetest::TemporaryRoot root;
  // Already shows the right number, 1, so the save must hold it exactly as it was read.
  const std::string untouched = wordCaption(" SEQ Figure \\* ARABIC ", "1");
  Package package = Package::minimal(
      untouched + "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Two</w:t></w:r></w:p>" +
      wordCaption(" SEQ Figure \\* ROMAN \\s 1 ", "7") + wordCaption(" SEQ Figure \\* ARABIC ", "5") +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>");
  package.set("word/_rels/document.xml.rels",
              packagetest::relationshipsPart(packagetest::relationship("rId1", "header", "header5.xml")));
  package.set("word/header5.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") +
                                      packagetest::kWordNamespaces + ">" + wordCaption(" SEQ Figure ", "1") + "</w:hdr>");
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));

  // The field restarting after the heading takes the sequence back to 1.
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"Figure", 3}}));
  // The numbers run 1, then 1 again after the heading (shown as "I"), 2, and 3 in the header. The
  // count for "Figure" is therefore 3, the last number reached, although four fields were
  // numbered. The header part is marked under the name its relationship gives.
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/header5.xml"}));
  const auto entries = ziptest::entriesOfData(DocxWriter::packageData(document));
  const std::string body = *ziptest::entry(entries, "word/document.xml");
  EXPECT_NE(body.find(untouched), std::string::npos) << body;  // written back as read
  EXPECT_NE(body.find(wordCaption(" SEQ Figure \\* ROMAN \\s 1 ", "I")), std::string::npos) << body;
  EXPECT_NE(body.find(wordCaption(" SEQ Figure \\* ARABIC ", "2")), std::string::npos) << body;
  const std::string header = *ziptest::entry(entries, "word/header5.xml");
  EXPECT_NE(header.find(wordCaption(" SEQ Figure ", "3")), std::string::npos) << header;
  document.close();
}

// A caption whose number a tracked change replaced: the number as read in a
// deletion, then what an insertion shows in its place (none: only deleted).
std::string trackedCaption(int id, const std::string& deleted, const std::optional<std::string>& inserted) {
  // The deletion uses id and the insertion id + 1, so callers must step by two to keep the ids
  // apart. Both texts go in as they stand, which is why "<1>" is passed with its entities.
  const std::string mark = "w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"";
  std::string result = "<w:del w:id=\"" + std::to_string(id) + "\" " + mark + "><w:r><w:delText>" + deleted +
                       "</w:delText></w:r></w:del>";
  // No value leaves the field with a deletion as its only result, while an empty string would
  // still make an insertion.
  if (inserted) {
    result += "<w:ins w:id=\"" + std::to_string(id + 1) + "\" " + mark + "><w:r><w:t>" + *inserted +
              "</w:t></w:r></w:ins>";
  }
  // Only the result lies inside the tracked marks. The field characters and the instruction stay
  // outside, so the field is read as a live one.
  return "<w:p><w:r><w:t xml:space=\"preserve\">Table </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:instrText xml:space=\"preserve\"> SEQ Table </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
         result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

// Gives each change as "type:original:new", with "-" for a text that is absent, so a deletion of 1
// reads "del:1:-".
std::vector<std::string> changeTexts(const WordDocument& document) {
  std::vector<std::string> texts;
  for (const ListedChange& change : listChanges(document)) {
    texts.push_back(change.type + ":" + change.originalText.value_or("-") + ":" + change.newText.value_or("-"));
  }
  return texts;
}

TEST(SequenceFieldUpdateTest, ANumberATrackedDeletionTookOutIsNotWrittenAgain) {
  using packagetest::Package;
  packagetest::TemporaryRoot root;
  // Four captions: two whose "1" was replaced by "<1>", one whose number was only deleted, and one
  // without changes. The third shows nothing new but still takes number 3, so the last one must
  // show 4.
  Package package = Package::minimal(trackedCaption(1, "1", "&lt;1&gt;") + trackedCaption(3, "1", "&lt;1&gt;") +
                                     trackedCaption(5, "7", std::nullopt) + wordCaption(" SEQ Table ", "9") +
                                     "<w:sectPr/>");
  WordDocument document = DocxReader::read(package.writeTo(root.input("in.docx")));
  EXPECT_EQ(updateAllFields(document, false), (Numbers{{"Table", 4}}));

  // The number goes where the caption shows it, the insertion's record says
  // so, and the deleted text stays as it was deleted.
  const std::vector<std::string> expected{"del:1:-", "ins:-:1", "del:1:-", "ins:-:2", "del:7:-"};
  // The inserted "<1>" turns into the plain number in the record too, giving 1 and 2, while each
  // deletion keeps the text it took out.
  EXPECT_EQ(changeTexts(document), expected);
  const auto entries = ziptest::entriesOfData(DocxWriter::packageData(document));
  const std::string body = *ziptest::entry(entries, "word/document.xml");
  // The second caption is the telling one: its new number, 2, differs from the deleted "1", so a
  // number written to the wrong place would show up here.
  EXPECT_EQ(body.find("<w:delText>2</w:delText>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:t>2</w:t></w:r></w:ins>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:delText>7</w:delText>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:t>4</w:t>"), std::string::npos) << body;

  // A reading of the save lists the same changes.
  const std::string saved = root.input("out.docx");
  // The list above came from the document in memory. Reading the save shows that the XML says the
  // same as those records.
  DocxWriter::write(document, saved);
  WordDocument reopened = DocxReader::read(saved);
  EXPECT_EQ(changeTexts(reopened), expected);
  reopened.close();
  document.close();

  // The same where the session's own tracked replacement made the changes.
  Package plain = Package::minimal(wordCaption(" SEQ Table ", "1") + wordCaption(" SEQ Table ", "1") + "<w:sectPr/>");
  WordDocument session = DocxReader::read(plain.writeTo(root.input("plain.docx")));
  // Switched on before the replacement, so each caption's "1" becomes a deletion followed by an
  // insertion of "<1>", made by the session and not read from a file.
  session.revisions.settings.enabled = true;
  ReplaceOptions options;
  options.regex = true;
  // The group puts the matched digits between angle brackets. The count is 2, one for each
  // caption, before the update turns the inserted texts into 1 and 2.
  EXPECT_EQ(replaceText(session, "(\\d+)", "<$1>", options), 2);
  EXPECT_EQ(updateAllFields(session, false), (Numbers{{"Table", 2}}));
  const std::vector<std::string> made{"del:1:-", "ins:-:1", "del:1:-", "ins:-:2"};
  EXPECT_EQ(changeTexts(session), made);
  const std::string madeSave = root.input("made.docx");
  DocxWriter::write(session, madeSave);
  // Changes made in the session must survive a save and a reading just as those that came from a
  // file do.
  WordDocument madeRead = DocxReader::read(madeSave);
  EXPECT_EQ(changeTexts(madeRead), made);
  madeRead.close();
  session.close();
}

// The two spellings follow different rules. With the space, the case must match and the number may
// have several digits, so "Heading 12" gives 12 while "heading 1" gives nothing. Without it, case
// does not matter but "Heading10" is refused.
TEST(SequenceFieldUpdateTest, HeadingLevelsOfStyleIdentifiers) {
  const struct {
    const char* style;
    // No value means the style is not a heading at all, which differs from level 0, the answer for
    // "Heading 0".
    std::optional<std::int64_t> level;
  } cases[] = {
      {"Heading 1", 1}, {"Heading1", 1}, {"HEADING9", 9}, {"Heading 12", 12}, {"Heading 0", 0},
      {"Heading10", std::nullopt}, {"heading 1", std::nullopt}, {"Heading", std::nullopt},
      {"Heading 1a", std::nullopt}, {"Title", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sequenceHeadingLevel(c.style), c.level) << c.style;
}

}  // namespace sequence_field_update_test
}  // namespace tessaro
