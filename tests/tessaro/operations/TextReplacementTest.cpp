#include "tessaro/operations/TextReplacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/errors/ReplaceError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/WrittenText.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace text_replacement_test {

constexpr ReplaceOptions kBody{ReplaceScope::bodyAndTables, false, false};
constexpr ReplaceOptions kAll{ReplaceScope::all, false, false};

BodyChild paragraphWith(std::vector<ParagraphChild> children) {
  Paragraph paragraph;
  paragraph.children = std::move(children);
  return BodyChild::paragraph(std::move(paragraph));
}

// One of each place text can stand, each holding a text of its own.
WordDocument everyPlace() {
  WordDocument document;
  auto& body = document.body.children;
  body.push_back(BodyChild::paragraph(Paragraph("body text")));

  TableCell cell("cell text");
  Table nested;
  nested.rows.push_back(TableRow({TableCell("nested text")}, {}));
  cell.children.push_back(BodyChild::table(nested));
  Table table;
  table.rows.push_back(TableRow({cell}, {}));
  body.push_back(BodyChild::table(table));
  body.push_back(BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("control text"))}));

  ContentControl inlineControl;
  inlineControl.content = "<w:r><w:t>inline text</w:t></w:r>";
  ContentControl inner;
  inner.content = "<w:r><w:t>inner text</w:t></w:r>";
  inlineControl.children.push_back(inner);
  FieldSimple field{" PAGE ", {tessaro::Run("field text", {})}};
  body.push_back(paragraphWith({tessaro::Run("pre", {}), Hyperlink::internal("1", "fix link", "here"),
                                inlineControl, field}));

  document.headers.push_back(Header("rId7", {Paragraph("header text")}, HeaderFooterType::first));
  document.footers.push_back(Footer("rId8", {Paragraph("footer text")}, HeaderFooterType::default_));
  for (std::int64_t id : {1, 2}) {
    Note note(NoteKind::footnote, id, "note text", 0);
    note.bodyChildren.push_back(BodyChild::paragraph(Paragraph("note text")));
    document.footnotes.notes.push_back(note);
  }
  Note endnote(NoteKind::endnote, 1, "end text", 0);
  endnote.bodyChildren.push_back(BodyChild::paragraph(Paragraph("end text")));
  document.endnotes.notes.push_back(endnote);
  document.modifiedParts.clear();
  return document;
}

TEST(TextReplacementTest, ReplacesWhereTheScopeReachesAndMarksExactlyThePartsChanged) {
  const std::set<std::string> body{"word/document.xml"};
  const struct {
    std::string find;
    ReplaceOptions options;
    std::int64_t count;
    std::set<std::string> marked;
  } cases[] = {
      {"body text", kBody, 1, body},
      {"cell text", kBody, 1, body},
      {"nested text", kAll, 0, {}},
      {"control text", kBody, 1, body},
      {"link", kBody, 1, body},
      {"prefix", kAll, 0, {}},  // from the paragraph's runs into the link's: two surfaces
      {"inline text", kBody, 1, body},
      {"inner text", kBody, 1, body},
      {"field text", kBody, 1, body},
      {"header text", kBody, 0, {}},
      {"header text", kAll, 1, {"word/headerFirst.xml"}},
      {"footer text", kAll, 1, {"word/footer1.xml"}},
      {"note text", kAll, 2, {"word/footnotes.xml"}},
      {"end text", kAll, 1, {"word/endnotes.xml"}},
      {"TEXT", kAll, 11,
       {"word/document.xml", "word/headerFirst.xml", "word/footer1.xml", "word/footnotes.xml", "word/endnotes.xml"}},
      {"absent", kAll, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find + (c.options.scope == ReplaceScope::all ? " (all)" : " (body)"));
    WordDocument document = everyPlace();
    const WordDocument before = document;
    EXPECT_EQ(replaceText(document, c.find, "X", c.options), c.count);
    EXPECT_EQ(document.modifiedParts, c.marked);
    EXPECT_EQ(document == before, c.count == 0);
  }
}

TEST(TextReplacementTest, TheEditsReachEverySurfaceAndTheNotesKeepTheirSummary) {
  WordDocument document = everyPlace();
  EXPECT_EQ(replaceText(document, "text", "words", kAll), 11);
  const auto& body = document.body.children;
  EXPECT_EQ(body[0].asParagraph()->getText(), "body words");
  const TableCell& cell = *body[1].asTable()->rows[0]->cells[0];
  EXPECT_EQ(cell.children[0].asParagraph()->getText(), "cell words");
  EXPECT_EQ(cell.children[1].asTable()->getText(), "nested text");
  EXPECT_EQ(body[2].asContentControl()->children[0].asParagraph()->getText(), "control words");
  const std::string xml = body[3].asParagraph()->toXML();
  for (const char* written : {"<w:t>inline words</w:t>", "<w:t>inner words</w:t>", "<w:t>field words</w:t>"}) {
    EXPECT_NE(xml.find(written), std::string::npos) << written << " in " << xml;
  }
  EXPECT_EQ(document.headers[0].paragraphs()[0].getText(), "header words");
  EXPECT_EQ(document.footers[0].paragraphs()[0].getText(), "footer words");
  EXPECT_EQ(document.footnotes.notes[1].paragraphs()[0].getText(), "note words");
  EXPECT_EQ(document.footnotes.notes[1].text, "note text");
  EXPECT_EQ(document.endnotes.notes[0].paragraphs()[0].getText(), "end words");
}

// A note made in memory holds only its text until it is saved; the saved file
// holds it as a paragraph, and a replacement reached it there but not in the
// session that made it.
TEST(TextReplacementTest, NotesMadeInMemoryAreReachedAsTheSavedFileHoldsThem) {
  const struct {
    NoteKind kind;
    std::string find;
    std::int64_t count;
    std::string written;  // in the changed note's element
  } cases[] = {
      {NoteKind::footnote, "made", 1, "<w:t xml:space=\"preserve\"> new note</w:t>"},
      {NoteKind::endnote, "note", 1, "<w:t xml:space=\"preserve\"> made new</w:t>"},
      {NoteKind::footnote, "absent", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    WordDocument document;
    document.body.children.push_back(BodyChild::paragraph(Paragraph("body")));
    auto& notes = c.kind == NoteKind::footnote ? document.footnotes.notes : document.endnotes.notes;
    notes.push_back(Note(c.kind, 1, "made note", 0));
    document.modifiedParts.clear();
    const WordDocument before = document;
    EXPECT_EQ(replaceText(document, c.find, "new", kAll), c.count);
    if (c.count == 0) {
      EXPECT_EQ(document, before);
      continue;
    }
    const std::string part = c.kind == NoteKind::footnote ? "word/footnotes.xml" : "word/endnotes.xml";
    EXPECT_EQ(document.modifiedParts, std::set<std::string>{part});
    const std::string xml = notes[0].toXML();
    EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
    // Still numbered by its mark, in the note styles.
    const std::string mark = c.kind == NoteKind::footnote ? "<w:footnoteRef/>" : "<w:endnoteRef/>";
    const std::string style = c.kind == NoteKind::footnote ? "FootnoteText" : "EndnoteText";
    EXPECT_NE(xml.find(mark), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:pStyle w:val=\"" + style + "\"/>"), std::string::npos) << xml;
    EXPECT_LT(xml.find(mark), xml.find(c.written)) << xml;
  }
}

// The same for a footer made to hold a page number: it holds only the format
// until saved, and is saved as a paragraph of text and fields.
TEST(TextReplacementTest, APageNumberFooterIsReachedAsTheSavedFileHoldsIt) {
  WordDocument document;
  document.body.children.push_back(BodyChild::paragraph(Paragraph("body")));
  document.footers.push_back(
      Footer::withPageNumber("rId9", Alignment::left, PageNumberFormat::pageOfTotal(), HeaderFooterType::default_));
  document.modifiedParts.clear();
  const WordDocument before = document;
  EXPECT_EQ(replaceText(document, "absent", "X", kAll), 0);
  EXPECT_EQ(document, before);
  EXPECT_EQ(replaceText(document, " of ", " de ", kAll), 1);
  EXPECT_EQ(document.modifiedParts, std::set<std::string>{"word/" + document.footers[0].fileName()});
  const std::string xml = document.footers[0].partXML();
  for (const char* kept : {"<w:jc w:val=\"left\"/>", "Page ", " PAGE ", " NUMPAGES ", " de "}) {
    EXPECT_NE(xml.find(kept), std::string::npos) << kept << " in " << xml;
  }
  EXPECT_EQ(xml.find(" of "), std::string::npos) << xml;
}

TEST(TextReplacementTest, ABadPatternChangesNothingAndMarksNothing) {
  for (const std::string pattern : {"(", "b|(a+)+$x"}) {
    SCOPED_TRACE(pattern);
    WordDocument document = everyPlace();
    document.body.children.push_back(BodyChild::paragraph(Paragraph("b")));
    document.body.children.push_back(BodyChild::paragraph(Paragraph(std::string(40, 'a') + "b")));
    document.modifiedParts.clear();
    const WordDocument before = document;
    // The second pattern matches the first "b" and then runs out of time on
    // the last paragraph.
    EXPECT_THROW(replaceText(document, pattern, "X", {ReplaceScope::all, true, true}, 1), ReplaceError);
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }

  // Without text to search, a bad pattern is refused all the same: else the
  // caller is told it was applied.
  WordDocument empty;
  EXPECT_THROW(replaceText(empty, "(", "X", {ReplaceScope::all, true, false}), ReplaceError);
  EXPECT_EQ(replaceText(empty, "a(b)?", "X", {ReplaceScope::all, true, false}), 0);
}

// A body long enough to be searched in stretches side by side: paragraphs
// of several runs, tables, block controls and links, and a text beyond
// ASCII, each block of its own number.
WordDocument longBody(std::size_t blocks) {
  WordDocument document;
  auto& body = document.body.children;
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::string number = std::to_string(i);
    if (i % 7 == 3) {
      Table table;
      table.rows.push_back(TableRow({TableCell("cell " + number + " growth")}, {}));
      body.push_back(BodyChild::table(table));
    } else if (i % 11 == 5) {
      body.push_back(
          BodyChild::contentControl(ContentControl{}, {BodyChild::paragraph(Paragraph("Growth in control " + number))}));
    } else if (i % 13 == 8) {
      body.push_back(paragraphWith({tessaro::Run("see ", {}), Hyperlink::internal("1", "data link " + number, "m")}));
    } else {
      body.push_back(paragraphWith({tessaro::Run("Growth of ", {}), tessaro::Run("da", {}),
                                    tessaro::Run("ta " + number + (i % 5 == 0 ? " na\u00efve" : ""), {})}));
    }
  }
  document.modifiedParts.clear();
  return document;
}

struct ReplaceCase {
  std::string find;
  std::string with;
  ReplaceOptions options;
};

// Each case replaced on a copy of `original` by one walk and on another
// side by side: the same count and parts marked, and documents that `same`
// finds alike.
template <typename Same>
void expectWhatOneWalkGives(const WordDocument& original, const std::vector<ReplaceCase>& cases, Same&& same) {
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.find);
    WordDocument alone = original;
    std::int64_t aloneCount = 0;
    {
      const StretchLimit oneThread(1);
      aloneCount = replaceText(alone, c.find, c.with, c.options);
    }
    WordDocument together = original;
    EXPECT_EQ(replaceText(together, c.find, c.with, c.options), aloneCount);
    same(together, alone);
    EXPECT_EQ(together.modifiedParts, alone.modifiedParts);
  }
}

// A long body searched side by side gives what one walk gives: the same
// count, the same document, the same parts marked; a bad pattern fails alike
// and leaves the document as it was, wherever its first text lies.
TEST(TextReplacementTest, ALongBodySearchedSideBySideGivesWhatOneWalkGives) {
  const WordDocument original = longBody(6000);
  expectWhatOneWalkGives(original,
                         {
                             {"data", "DATA", kBody},
                             {"GROWTH", "gain", {ReplaceScope::bodyAndTables, false, false}},
                             {"of data", "x", {ReplaceScope::all, false, true}},
                             {"(\\w+) (\\d+)", "$2 $1", {ReplaceScope::bodyAndTables, true, true}},
                             {"na\u00efve|\\d{4}", "[$0]", {ReplaceScope::bodyAndTables, true, false}},
                             {"\\b\\w{15,}\\b", "x", {ReplaceScope::bodyAndTables, true, true}},
                             {"zebra", "x", kBody},
                             {"", "x", kBody},
                         },
                         [](const WordDocument& together, const WordDocument& alone) { EXPECT_EQ(together, alone); });

  for (const std::string pattern : {"(", "b|(a+)+$x"}) {
    SCOPED_TRACE(pattern);
    WordDocument document = original;
    // A text where the second pattern runs out of time, at the end only.
    document.body.children.push_back(BodyChild::paragraph(Paragraph(std::string(40, 'a') + "b")));
    document.modifiedParts.clear();
    const WordDocument before = document;
    EXPECT_THROW(replaceText(document, pattern, "X", {ReplaceScope::bodyAndTables, true, true}, 1), ReplaceError);
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }
  // Without text to search, a bad pattern is never compiled, however long the body.
  WordDocument blank;
  for (int i = 0; i < 6000; ++i) blank.body.children.push_back(BodyChild::paragraph(Paragraph()));
  EXPECT_EQ(replaceText(blank, "(", "X", kBody), 0);
  WordDocument lastHasText = blank;
  lastHasText.body.children.push_back(BodyChild::paragraph(Paragraph("text")));
  EXPECT_THROW(replaceText(lastHasText, "(", "X", {ReplaceScope::bodyAndTables, true, false}), ReplaceError);
}

// What a tracked replacement leaves, its dates aside: the body as written,
// each record of the document's list and, in their order, the ids each
// paragraph of the body records.
std::string trackedOutcome(const WordDocument& document) {
  const std::string xml = DocxWriter::documentXML(document);
  std::string out;
  for (std::size_t at = 0; at < xml.size();) {
    const std::size_t date = xml.find(" w:date=\"", at);
    if (date == std::string::npos) {
      out.append(xml, at);
      break;
    }
    out.append(xml, at, date - at);
    at = xml.find('"', date + 9) + 1;
  }
  for (const Revision& r : document.revisions.revisions.get()) {
    out += "\n" + std::to_string(r.id) + " " + std::string(rawValue(r.type)) + " " + std::to_string(r.paragraphIndex) +
           " " + r.originalText.value_or("-") + " " + r.newText.value_or("-") + " " + r.author;
  }
  for (const BodyChild& child : document.body.children.get()) {
    const Paragraph* paragraph = child.asParagraph();
    if (paragraph == nullptr) continue;
    out += "\n";
    for (const Revision& r : paragraph->extras->revisions) out += std::to_string(r.id) + " ";
  }
  return out;
}

// Tracked, a long body is searched side by side for the blocks with a match
// and replaced in them in order: ids, paragraph numbers and records as one
// walk gives them, runs already deleted left out alike.
TEST(TextReplacementTest, ATrackedReplacementInALongBodyGivesWhatOneWalkGives) {
  WordDocument original = longBody(6000);
  original.revisions.settings.enabled = true;
  auto& body = original.body.children.edit();
  for (std::size_t i = 1; i < body.size(); i += 97) {
    Paragraph* paragraph = body[i].editParagraph();
    if (paragraph == nullptr) continue;
    const auto id = static_cast<std::int64_t>(100000 + i);
    tessaro::Run deleted("data ", {});
    deleted.revisionId = id;
    paragraph->children.insert(paragraph->children.begin() + 1, ParagraphChild(deleted));
    paragraph->extras.edit().revisions.push_back(
        Revision::make(id, RevisionType::deletion, "A", 0, "data ", std::nullopt, Revision::Date{}));
  }
  expectWhatOneWalkGives(original,
                         {
                             {"data", "DATA", kBody},
                             {"of data", "", kBody},
                             {"(\\d+)7\\b", "<$1>", {ReplaceScope::all, true, true}},
                             {"(?=7\\b)", "~", {ReplaceScope::bodyAndTables, true, true}},
                             {"zebra", "x", kBody},
                         },
                         [](const WordDocument& together, const WordDocument& alone) {
                           EXPECT_EQ(trackedOutcome(together), trackedOutcome(alone));
                         });
}

// Ids that would run past the largest integer fail the request, side by
// side as in one walk, wherever the stretch that runs out stands (the first
// id, one in the middle, the id after the last); the document stays as it
// was. With room for them all, both number alike.
TEST(TextReplacementTest, ATrackedReplacementInALongBodyRunningOutOfIdsFailsAsOneWalkDoes) {
  WordDocument original = longBody(6000);
  original.revisions.settings.enabled = true;
  WordDocument counted = original;
  const std::int64_t matches = replaceText(counted, "Growth", "Gain", kBody);
  ASSERT_GT(matches, 1000);
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  for (const std::int64_t room : {std::int64_t{0}, 2 * matches - 1, 2 * matches - 1 - 1000}) {
    SCOPED_TRACE(room);
    WordDocument document = original;
    document.revisions.largestMarkIdAsRead = largest - room - 1;
    document.modifiedParts.clear();
    const WordDocument before = document;
    {
      const StretchLimit oneThread(1);
      WordDocument alone = document;
      EXPECT_THROW(replaceText(alone, "Growth", "Gain", kBody), WordError);
    }
    EXPECT_THROW(replaceText(document, "Growth", "Gain", kBody), WordError);
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }
  WordDocument roomy = original;
  roomy.revisions.largestMarkIdAsRead = largest - 2 * matches - 1;
  roomy.modifiedParts.clear();
  expectWhatOneWalkGives(roomy, {{"Growth", "Gain", kBody}},
                         [](const WordDocument& together, const WordDocument& alone) {
                           EXPECT_EQ(trackedOutcome(together), trackedOutcome(alone));
                         });
}

// One paragraph holding thousands of matches of "data", in a pattern of
// seven that puts every kind of place at the cuts between the stretches it
// is built in side by side: a match across runs, none across a link (which
// keeps the runs on its sides apart), one across a comment range and a run
// already deleted (left out of the text searched), three in one run, one in
// a run of an earlier insertion, and one in a run holding a kept element
// besides its text (which goes with the run's last piece).
WordDocument oneParagraphOfManyMatches(int blocks) {
  WordDocument document;
  document.revisions.settings.enabled = true;
  std::vector<ParagraphChild> children;
  std::vector<Revision> records;
  for (int b = 0; b < blocks; ++b) {
    const std::int64_t id = 2 * b + 1;
    children.emplace_back(tessaro::Run("in da", {}));
    children.emplace_back(tessaro::Run("ta, da", {}));
    children.emplace_back(Hyperlink::internal("1", "link", "m"));
    children.emplace_back(tessaro::Run("ta ", {}));
    children.emplace_back(CommentRangeMarker{RangeMarkerKind::start, b});
    children.emplace_back(tessaro::Run("da", {}));
    tessaro::Run deleted("gone", {});
    deleted.revisionId = id;
    children.emplace_back(deleted);
    children.emplace_back(tessaro::Run("ta data data data ", {}));
    tessaro::Run inserted("new data ", {});
    inserted.revisionId = id + 1;
    children.emplace_back(inserted);
    tessaro::Run kept("data", {});
    kept.rawElements = std::vector<RawElement>{{"tab", "<w:tab/>"}};
    children.emplace_back(kept);
    records.push_back(Revision::make(id, RevisionType::deletion, "A", 0, "gone", std::nullopt, Revision::Date{}));
    records.push_back(Revision::make(id + 1, RevisionType::insertion, "A", 0, std::nullopt, "new data ", Revision::Date{}));
  }
  Paragraph paragraph;
  paragraph.children = std::move(children);
  paragraph.extras.edit().revisions = records;
  document.body.children.push_back(BodyChild::paragraph(Paragraph("before data")));
  document.body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
  document.revisions.revisions = records;
  document.revisions.largestMarkIdAsRead = 2 * blocks;
  document.modifiedParts.clear();
  return document;
}

// A paragraph with thousands of tracked matches is built in stretches side
// by side: its runs, ids and records are those one walk gives, whatever
// stands where the stretches meet; deletions only, insertions only and
// matches across runs alike.
TEST(TextReplacementTest, OneParagraphOfManyTrackedMatchesBuiltSideBySideGivesWhatOneWalkGives) {
  const WordDocument original = oneParagraphOfManyMatches(1201);
  expectWhatOneWalkGives(original,
                         {
                             {"data", "DATA", kBody},
                             {"data", "", kBody},
                             {"a, d", "|", kBody},
                             {"(?=ta)", "~", {ReplaceScope::bodyAndTables, true, true}},
                             {"(d)(a)", "$2$1", {ReplaceScope::bodyAndTables, true, true}},
                         },
                         [](const WordDocument& together, const WordDocument& alone) {
                           EXPECT_EQ(trackedOutcome(together), trackedOutcome(alone));
                           const auto& a = together.body.children.get();
                           const auto& b = alone.body.children.get();
                           ASSERT_EQ(a.size(), b.size());
                           for (std::size_t i = 0; i < a.size(); ++i) {
                             EXPECT_EQ(a[i].asParagraph()->children, b[i].asParagraph()->children) << i;
                           }
                         });
  // The kept element stays once, with the last piece of its run.
  WordDocument document = original;
  ASSERT_EQ(replaceText(document, "data", "DATA", kBody), 1 + 1201 * 7);
  const std::string xml = DocxWriter::documentXML(document);
  std::size_t tabs = 0;
  for (std::size_t at = xml.find("<w:tab/>"); at != std::string::npos; at = xml.find("<w:tab/>", at + 1)) ++tabs;
  EXPECT_EQ(tabs, 1201u);
}

// Ids that run out in such a paragraph fail the request, at its first id, in
// its middle or at its last; the document stays as it was.
TEST(TextReplacementTest, OneParagraphOfManyTrackedMatchesRunningOutOfIdsChangesNothing) {
  const WordDocument original = oneParagraphOfManyMatches(1201);
  // Two ids a match, but one for the match in each block's inserted text,
  // which takes that text out and deletes nothing.
  const std::int64_t ids = 2 * (1 + 1201 * 7) - 1201;
  const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  for (const std::int64_t room : {std::int64_t{0}, ids / 2, ids - 1}) {
    SCOPED_TRACE(room);
    WordDocument document = original;
    document.revisions.largestMarkIdAsRead = largest - room - 1;
    const WordDocument before = document;
    EXPECT_THROW(replaceText(document, "data", "DATA", kBody), WordError);
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.modifiedParts.empty());
  }
}

// A w14 text effect with its plain fallback, as Word writes one.
std::string alternateContent(const std::string& text) {
  return "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Choice Requires=\"w14\"><w:r><w:rPr><w14:glow w14:rad=\"63500\"/></w:rPr><w:t>" +
         text + "</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>" + text +
         "</w:t></w:r></mc:Fallback></mc:AlternateContent>";
}

TEST(TextReplacementTest, AlternateContentStaysSaveableInBodyAndCellsWithTheEditInEveryBranch) {
  packagetest::TemporaryRoot root;
  const std::string paragraph = "<w:p><w:r><w:t>Say </w:t></w:r>" + alternateContent("Hello") + "</w:p>";
  const std::string path =
      packagetest::Package::minimal(paragraph + "<w:tbl><w:tr><w:tc>" + paragraph + "</w:tc></w:tr></w:tbl>")
          .writeTo(root.input("alternate.docx"));
  WordDocument document = DocxReader::read(path);
  EXPECT_EQ(replaceText(document, "Hello", "Bye", kBody), 2);

  const std::string saved = root.input("saved.docx").string();
  ASSERT_NO_THROW(DocxWriter::write(document, saved));
  const std::string xml = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
  EXPECT_EQ(xml.find("Hello"), std::string::npos) << xml;
  std::size_t written = 0;
  for (std::size_t at = xml.find("<w:t>Bye</w:t>"); at != std::string::npos; at = xml.find("<w:t>Bye</w:t>", at + 1)) {
    ++written;
  }
  EXPECT_EQ(written, 4u) << xml;  // Choice and Fallback, in the body and in the cell
  EXPECT_EQ(replaceText(document, "Bye", "Hello", kBody), 2);  // and again, on the rebuilt blocks
}

// Elements read from a file are written back as read until changed: a
// replacement inside one must reach the saved part, and what it did not
// touch keeps its place.
TEST(TextReplacementTest, EditsOfReadElementsReachTheSavedPart) {
  const struct {
    const char* name;
    std::string body;
    std::string find;
    std::string written;
  } cases[] = {
      {"a link's runs, its bookmark kept between them",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"m\"/>"
       "<w:r><w:t>cd</w:t></w:r></w:hyperlink></w:p>",
       "bc", "<w:r><w:t>aX</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"m\"/><w:r><w:t>d</w:t></w:r>"},
      {"a control nested in an inline control",
       "<w:p><w:sdt><w:sdtContent><w:r><w:t>outer</w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>inner</w:t></w:r>"
       "</w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:p>",
       "inner", "<w:r><w:t>X</w:t></w:r>"},
      {"a simple field's result",
       "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>page one</w:t></w:r></w:fldSimple></w:p>", "one",
       "<w:t>page X</w:t>"},
      {"a run in a cell", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>in cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
       "cell", "<w:t>in X</w:t>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("read.docx"));
    WordDocument document = DocxReader::read(path);
    EXPECT_EQ(replaceText(document, c.find, "X", kBody), 1);
    const std::string xml = DocxWriter::documentXML(document);
    EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
  }
}

// Replacing in the body, a header and the footnotes of a real document
// changes those three parts and nothing else, and the edits read back.
TEST(TextReplacementTest, CorpusRoundTripChangesOnlyThePartsReplacedIn) {
  VELNOR_REQUIRE_CORPUS("public");
  packagetest::TemporaryRoot root;
  const std::string original = root.input("example.docx").string();
  std::filesystem::copy_file(velnor::testing::corpusFolder("public") / "docx2python__example.docx", original);
  WordDocument document = DocxReader::read(original);

  EXPECT_EQ(replaceText(document, "Text outside table", "Text beyond the table", kAll), 1);
  EXPECT_EQ(replaceText(document, "footnote 2", "note two", kBody), 1);  // spans three runs
  EXPECT_EQ(replaceText(document, "header TEXT", "Top", kAll), 1);
  EXPECT_EQ(replaceText(document, "Second footnote", "Last note", kAll), 1);
  EXPECT_EQ(document.modifiedParts,
            (std::set<std::string>{"word/document.xml", "word/header2.xml", "word/footnotes.xml"}));

  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  const WordDocument reread = DocxReader::read(saved);
  const std::string text = reread.getText();
  EXPECT_NE(text.find("Text beyond the table"), std::string::npos);
  EXPECT_NE(text.find("Reference note two"), std::string::npos);
  EXPECT_EQ(text.find("Text outside table"), std::string::npos);
  std::string headers;
  for (const Header& header : reread.headers) {
    for (const Paragraph& p : header.paragraphs()) headers += p.getText() + "|";
  }
  EXPECT_NE(headers.find("Top|"), std::string::npos) << headers;
  std::string notes;
  for (const Note& note : reread.footnotes.notes) {
    for (const Paragraph& p : note.paragraphs()) notes += p.getText() + "|";
  }
  EXPECT_NE(notes.find(" Last note"), std::string::npos) << notes;
  EXPECT_NE(notes.find(" First footnote"), std::string::npos) << notes;

  const auto before = ziptest::entriesOfFile(original);
  const auto after = ziptest::entriesOfFile(saved);
  // Only the regenerated parts differ: their relationships parts, which
  // still hold the same relationships, come back as read.
  for (const auto& [name, bytes] : before) {
    if (document.modifiedParts.contains(name)) continue;
    const auto written = ziptest::entry(after, name);
    ASSERT_TRUE(written) << name;
    EXPECT_EQ(*written, bytes) << name;
  }
}

// Every change listed as "id type author text", in listing order.
std::string changesListed(const WordDocument& document) {
  std::string out;
  for (const ListedChange& change : listChanges(document)) {
    out += std::to_string(change.id) + " " + change.type + " " + change.author + " " +
           change.newText.value_or(change.originalText.value_or("")) + "|";
  }
  return out;
}

// A paragraph whose middle word an author inserted.
constexpr const char* kSayNewTextNow =
    "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"5\" w:author=\"A\" "
    "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t>new text</w:t></w:r></w:ins><w:r>"
    "<w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>";

// The same, the insertion's text in two runs.
constexpr const char* kSayNewTextNowInTwoRuns =
    "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"5\" w:author=\"A\" "
    "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">new </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
    "<w:t>text</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>";

// The same, the insertion holding another author's deletion (Word's nesting).
constexpr const char* kSayNewOldTextNow =
    "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"5\" w:author=\"A\" "
    "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">new </w:t></w:r><w:del w:id=\"6\" "
    "w:author=\"B\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText>old</w:delText></w:r></w:del><w:r>"
    "<w:t xml:space=\"preserve\"> text</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>";

WordDocument savedAndRead(const WordDocument& document, packagetest::TemporaryRoot& root) {
  const std::string saved = root.input("saved.docx").string();
  DocxWriter::write(document, saved);
  return DocxReader::read(saved);
}

// A replacement inside an insertion takes the matched text out of it and
// parts it: the end after the replacement is an insertion of its own (a
// fresh id, the insertion's author and date), the end before keeps the id
// with the text left, so the session lists what a reopen of its save
// lists, and each id settles one change. The records are replaced, never
// changed where the document before the edit still holds them.
// The body read, its `find` replaced under tracking by `author`: the
// session's document and the same saved and read again, both listing `listed`.
std::pair<WordDocument, WordDocument> trackedReplacement(const char* body, const char* author, const char* find,
                                                         const char* replace, const std::string& listed) {
  packagetest::TemporaryRoot root;
  const std::string path = packagetest::Package::minimal(body).writeTo(root.input("inserted.docx"));
  WordDocument document = DocxReader::read(path);
  EXPECT_EQ(changesListed(document), "5 ins A new text|");
  document.revisions.settings.enabled = true;
  document.revisions.settings.author = author;
  replaceText(document, find, replace, kBody);
  WordDocument reopened = savedAndRead(document, root);
  EXPECT_EQ(changesListed(document), listed);
  EXPECT_EQ(changesListed(reopened), listed);
  return {std::move(document), std::move(reopened)};
}

// Accepting and rejecting every change of the document shows these texts.
void expectAllSettled(const WordDocument& from, const std::string& accepted, const std::string& rejected) {
  WordDocument all = from;
  tryAcceptAllRevisions(all);
  EXPECT_EQ(writtentest::visibleTexts(all), accepted);
  all = from;
  tryRejectAllRevisions(all);
  EXPECT_EQ(writtentest::visibleTexts(all), rejected);
}

// The replacing author's own insertion: the text it takes is taken out.
TEST(TextReplacementTest, AReplacementPartingAnInsertionGivesEachEndARecord) {
  const struct {
    const char* name;
    const char* find;
    const char* replace;
    std::string listed;
    std::string accepted;
    std::string rejected;
    std::string rejectingTheLast;  // its last id rejected alone
    const char* body = kSayNewTextNow;
  } cases[] = {
      {"one match", "ew t", "X", "5 ins A n|6 ins A X|7 ins A ext|", "Say nXext now.|", "Say  now.|",
       "Say nX now.|"},
      {"two matches", "e", "E", "5 ins A n|6 ins A E|7 ins A w t|8 ins A E|9 ins A xt|", "Say nEw tExt now.|",
       "Say  now.|", "Say nEw tE now.|"},
      {"a match taking the insertion's end", "xt", "Y", "5 ins A new te|6 ins A Y|", "Say new teY now.|",
       "Say  now.|", "Say new te now.|"},
      {"a match taking text out only", "ew t", "", "5 ins A next|", "Say next now.|", "Say  now.|",
       "Say  now.|"},
      {"a match over both runs of the insertion", "ew t", "X", "5 ins A n|6 ins A X|7 ins A ext|", "Say nXext now.|",
       "Say  now.|", "Say nX now.|", kSayNewTextNowInTwoRuns},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [document, reopened] = trackedReplacement(c.body, "A", c.find, c.replace, c.listed);
    for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &reopened}) {
      expectAllSettled(*from, c.accepted, c.rejected);
      WordDocument last = *from;
      rejectRevision(last, listChanges(last).back().id);
      EXPECT_EQ(writtentest::visibleTexts(last), c.rejectingTheLast);
    }
  }
}

// Another author's inserted text that a tracked replacement takes is marked
// deleted inside that insertion, as Word writes it (the replacing author's
// own is taken out, above): rejecting the replacement's changes alone gives
// the other author's text back, and the saved file lists what the session does.
TEST(TextReplacementTest, AReplacementInAnotherAuthorsInsertionDeletesInsideIt) {
  const struct {
    const char* name;
    const char* find;
    const char* replace;
    std::string listed;
    std::string accepted;
  } cases[] = {
      {"inside it", "ew t", "X", "5 ins A new t|6 del R ew t|7 ins R X|8 ins A ext|", "Say nXext now.|"},
      {"its end", "xt", "Y", "5 ins A new text|6 del R xt|7 ins R Y|", "Say new teY now.|"},
      {"taking text out only", "ew t", "", "5 ins A new text|6 del R ew t|", "Say next now.|"},
      {"running on into the text after it", "text n", "Z", "5 ins A new text|6 del R text|7 del R  n|8 ins R Z|",
       "Say new Zow.|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [document, reopened] = trackedReplacement(kSayNewTextNow, "R", c.find, c.replace, c.listed);
    for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &reopened}) {
      expectAllSettled(*from, c.accepted, "Say  now.|");
      WordDocument others = *from;
      for (const ListedChange& change : listChanges(*from)) {
        if (change.author == "R") rejectRevision(others, change.id);
      }
      EXPECT_EQ(writtentest::visibleTexts(others), "Say new text now.|");
    }
  }
}

// A replacement of a whole run of an insertion whose neighbours in it stand
// beyond markers (proofing marks, bookmarks), or of text next to what the
// run holds besides it, parts the insertion as it does next to its runs: no
// two wrappers of the saved file share an id.
TEST(TextReplacementTest, AReplacementBetweenMarkersPartsTheInsertionItIsIn) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"proofing marks", "<w:proofErr w:type=\"spellStart\"/>", "<w:proofErr w:type=\"spellEnd\"/>"},
      {"a bookmark", "<w:bookmarkStart w:id=\"3\" w:name=\"b\"/>", "<w:bookmarkEnd w:id=\"3\"/>"},
  };
  // The same next to content the run holds besides its text: a tab before, a break after.
  const struct {
    const char* name;
    const char* run;
    const char* find;
    const char* listed;
  } inRun[] = {
      {"a tab before", "<w:r><w:tab/><w:t>new text</w:t></w:r>", "new", "5 ins A |6 ins A X|7 ins A  text|"},
      {"a break after", "<w:r><w:t>Say new</w:t><w:br/></w:r>", "new", "5 ins A Say |6 ins A X|7 ins A |"},
  };
  for (const auto& c : inRun) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string body = std::string("<w:p><w:ins w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\">") +
                             c.run + "</w:ins></w:p>";
    WordDocument document = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("in.docx")));
    document.revisions.settings.enabled = true;
    document.revisions.settings.author = "A";
    replaceText(document, c.find, "X", kBody);
    EXPECT_EQ(changesListed(document), c.listed);
    EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string body = std::string("<w:p><w:ins w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\">") +
                             "<w:r><w:t xml:space=\"preserve\">Say </w:t></w:r>" + c.before + "<w:r><w:t>new</w:t></w:r>" +
                             c.after + "<w:r><w:t xml:space=\"preserve\"> text</w:t></w:r></w:ins></w:p>";
    WordDocument document = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("in.docx")));
    document.revisions.settings.enabled = true;
    document.revisions.settings.author = "A";
    replaceText(document, "new", "X", kBody);
    EXPECT_EQ(changesListed(document), "5 ins A Say |6 ins A X|7 ins A  text|");
    EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
  }
}

// A run without text that a match runs across (a soft hyphen Word finds
// across) is deleted with the matched text: the saved file holds one
// deletion, not two wrappers of one id with the run standing between them,
// and the session lists what a reopen of its save lists.
TEST(TextReplacementTest, ATrackedMatchAcrossARunWithoutTextDeletesThatRunToo) {
  const struct {
    const char* name;
    const char* between;  // the runs between "insufficien" and "tly"
  } cases[] = {
      {"a run of a soft hyphen", "<w:r><w:softHyphen/></w:r>"},
      {"two such runs", "<w:r><w:softHyphen/></w:r><w:r><w:noBreakHyphen/></w:r>"},
      {"an empty run", "<w:r><w:rPr><w:b/></w:rPr></w:r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    const std::string body = std::string("<w:p><w:r><w:t xml:space=\"preserve\">The insufficien</w:t></w:r>") +
                             c.between + "<w:r><w:t xml:space=\"preserve\">tly sent.</w:t></w:r></w:p>";
    WordDocument document = DocxReader::read(packagetest::Package::minimal(body).writeTo(root.input("in.docx")));
    document.revisions.settings.enabled = true;
    document.revisions.settings.author = "R";
    replaceText(document, "insufficiently sent", "X", kBody);
    EXPECT_EQ(changesListed(document), "1 del R insufficiently sent|2 ins R X|");
    const WordDocument reopened = savedAndRead(document, root);
    EXPECT_EQ(changesListed(reopened), changesListed(document));
    for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &reopened}) {
      WordDocument all = *from;
      tryAcceptAllRevisions(all);
      EXPECT_EQ(writtentest::visibleTexts(all), "The X.|");
      all = *from;
      tryRejectAllRevisions(all);
      EXPECT_EQ(writtentest::visibleTexts(all), "The insufficiently sent.|");
    }
  }
}

// A match whose text stands on both sides of another change's deletion (or
// of its empty addition) deletes each stretch as a change of its own, as the saved file holds them:
// no two wrappers share an id, and the session lists what a reopen lists.
TEST(TextReplacementTest, ATrackedMatchAcrossAnotherDeletionDeletesEachStretchApart) {
  const auto deleted = [](const char* id) {
    return std::string("<w:del w:id=\"") + id +
           "\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText xml:space=\"preserve\"> </w:delText>"
           "</w:r></w:del>";
  };
  const auto emptyAddition = [](const char* kind, const char* id) {
    return std::string("<w:") + kind + " w:id=\"" + id +
           "\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t></w:t></w:r></w:" + kind + ">";
  };
  const struct {
    const char* name;
    std::string paragraph;
    const char* listed;
    const char* rejected;
  } cases[] = {
      {"one deletion between",
       "<w:p><w:r><w:t>Consejo</w:t></w:r>" + deleted("7") +
           "<w:r><w:t xml:space=\"preserve\">Nacional de</w:t></w:r></w:p>",
       "8 del A Consejo|7 del A  |9 del A Nacional|10 ins A X|", "Consejo Nacional de|"},
      {"two deletions between",
       "<w:p><w:r><w:t>Consejo</w:t></w:r>" + deleted("6") + "<w:r><w:t>Naci</w:t></w:r>" + deleted("7") +
           "<w:r><w:t xml:space=\"preserve\">onal de</w:t></w:r></w:p>",
       "8 del A Consejo|6 del A  |9 del A Naci|7 del A  |10 del A onal|11 ins A X|", "Consejo Naci onal de|"},
      // An empty move (or insertion) of another change stands where it is, unmarked, as a deletion does.
      {"an empty move between",
       "<w:p><w:r><w:t>Consejo</w:t></w:r>" + emptyAddition("moveTo", "7") +
           "<w:r><w:t xml:space=\"preserve\">Nacional de</w:t></w:r></w:p>",
       "8 del A Consejo|7 moveTo A |9 del A Nacional|10 ins A X|", "ConsejoNacional de|"},
      {"an empty insertion between",
       "<w:p><w:r><w:t>Consejo</w:t></w:r>" + emptyAddition("ins", "7") +
           "<w:r><w:t xml:space=\"preserve\">Nacional de</w:t></w:r></w:p>",
       "8 del A Consejo|7 ins A |9 del A Nacional|10 ins A X|", "ConsejoNacional de|"},
      // A run without text after the deletion goes with the match and so
      // begins a stretch of its own, even when all the match holds after it
      // is inserted text it takes out (a comment's reference between).
      {"a deletion, then a comment reference and inserted text",
       "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>Consejo</w:t></w:r>" + deleted("7") +
           "<w:commentRangeEnd w:id=\"3\"/><w:r><w:commentReference w:id=\"3\"/></w:r>"
           "<w:ins w:id=\"6\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t>Nacional</w:t></w:r></w:ins>"
           "<w:r><w:t xml:space=\"preserve\"> de</w:t></w:r></w:p>",
       "8 del A Consejo|7 del A  |9 del A |10 ins A X|", "Consejo  de|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document =
        DocxReader::read(packagetest::Package::minimal(c.paragraph).writeTo(root.input("in.docx")));
    document.revisions.settings.enabled = true;
    document.revisions.settings.author = "A";
    replaceText(document, "ConsejoNacional", "X", kBody);
    EXPECT_EQ(changesListed(document), c.listed);
    const WordDocument reopened = savedAndRead(document, root);
    EXPECT_EQ(changesListed(reopened), changesListed(document));
    for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &reopened}) {
      WordDocument all = *from;
      tryAcceptAllRevisions(all);
      EXPECT_EQ(writtentest::visibleTexts(all), "X de|");
      all = *from;
      tryRejectAllRevisions(all);
      EXPECT_EQ(writtentest::visibleTexts(all), c.rejected);
    }
  }
}

// A replacement taking out all the text of an inserted run whose formatting
// was changed too leaves no run carrying that change: the session forgets
// it, as a reopen of its save has none, and keeps a change a run still
// carries.
TEST(TextReplacementTest, AFormatChangeGoesWithTheInsertedRunsTakenOut) {
  constexpr const char* kFormattedInsertion =
      "<w:p><w:ins w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:rPr><w:b/><w:rPrChange "
      "w:id=\"6\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:rPr/></w:rPrChange></w:rPr><w:t>new</w:t>"
      "</w:r></w:ins><w:r><w:t xml:space=\"preserve\"> text</w:t></w:r></w:p>";
  const struct {
    const char* name;
    bool tracked;
    const char* find;
    const char* replace;
    const char* listed;
  } cases[] = {
      {"tracked, all of it", true, "new", "X", "7 ins A X|"},
      {"tracked, each character", true, "[a-z]", "", "7 del A t|8 del A e|9 del A x|10 del A t|"},
      {"tracked, part of it", true, "ne", "X", "7 ins A X|5 ins A w|6 rPrChange A |"},
      // Untracked, the emptied run stays with its formatting and so with its change.
      {"untracked, all of it", false, "new", "", "6 rPrChange A |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document =
        DocxReader::read(packagetest::Package::minimal(kFormattedInsertion).writeTo(root.input("in.docx")));
    EXPECT_EQ(changesListed(document), "5 ins A new|6 rPrChange A |");
    document.revisions.settings.enabled = c.tracked;
    document.revisions.settings.author = "A";
    replaceText(document, c.find, c.replace, ReplaceOptions{ReplaceScope::bodyAndTables, true, false});
    EXPECT_EQ(changesListed(document), c.listed);
    EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
  }
}

// The end a replacement parts off an insertion that holds a deletion of
// its own (Word's nesting) lists the text that deletion holds too, as the
// insertion listed it and as a reading of the saved file lists that end.
TEST(TextReplacementTest, TheEndPartedOffAnInsertionListsTheTextNestedInIt) {
  constexpr const char* kNested =
      "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"5\" w:author=\"A\" "
      "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">new </w:t></w:r><w:del w:id=\"6\" "
      "w:author=\"B\" w:date=\"2026-01-01T00:00:00Z\"><w:r><w:delText>old</w:delText></w:r></w:del><w:r>"
      "<w:t xml:space=\"preserve\"> text</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> now.</w:t></w:r></w:p>";
  packagetest::TemporaryRoot root;
  const WordDocument read = DocxReader::read(packagetest::Package::minimal(kNested).writeTo(root.input("in.docx")));
  EXPECT_EQ(changesListed(read), "5 ins A new old text|6 del B old|");
  WordDocument document = read;
  document.revisions.settings.enabled = true;
  document.revisions.settings.author = "A";
  replaceText(document, "ew", "X", kBody);
  EXPECT_EQ(changesListed(document), "5 ins A n|7 ins A X|8 ins A  old text|6 del B old|");
  EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
}

// An insertion in a note or header whose text an untracked replacement
// changes is listed with the text left, in the story and at the paragraph it
// stands: the record taken from the paragraph read as the body's, first
// paragraph (the saved file, reopened, listed it in the note).
TEST(TextReplacementTest, ARewordedInsertionOutsideTheBodyStaysWhereItIs) {
  const std::string endnotes =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:endnotes") +
      packagetest::kWordNamespaces +
      "><w:endnote w:id=\"1\"><w:p><w:r><w:t>first</w:t></w:r></w:p><w:p><w:ins w:id=\"5\" w:author=\"A\" "
      "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t>new text here</w:t></w:r></w:ins></w:p></w:endnote></w:endnotes>";
  packagetest::TemporaryRoot root;
  WordDocument document = DocxReader::read(
      packagetest::Package::minimal().set("word/endnotes.xml", endnotes).writeTo(root.input("in.docx")));
  const auto where = [](const WordDocument& d) {
    std::string out;
    for (const ListedChange& change : listChanges(d)) {
      out += std::to_string(change.id) + " " + change.part + " " + std::to_string(change.paragraphIndex) + " " +
             change.newText.value_or("") + "|";
    }
    return out;
  };
  EXPECT_EQ(where(document), "5 word/endnotes.xml 1 new text here|");
  EXPECT_EQ(replaceText(document, "text", "X", kAll), 1);
  EXPECT_EQ(where(document), "5 word/endnotes.xml 1 new X here|");
  EXPECT_EQ(where(savedAndRead(document, root)), where(document));
}

// A tracked replacement that takes text out of an insertion holding another
// author's deletion leaves the insertion's record with the text left and
// the deletion's, as its record listed them and a reading of the saved file
// lists them; with only the deletion left, the insertion still holds it.
TEST(TextReplacementTest, AnInsertionShortenedAroundANestedDeletionKeepsItsText) {
  const struct {
    const char* find;
    const char* replace;
    const char* listed;
  } cases[] = {
      {"new", "X", "7 ins A X|5 ins A  old text|6 del B old|"},
      {"text", "X", "5 ins A new old |6 del B old|7 ins A X|"},
      {"ext now", "Y", "5 ins A new old t|6 del B old|7 del A  now|8 ins A Y|"},
      {"new  text", "", "5 ins A old|6 del B old|"},
      // Right after the deletion, inside the insertion: it parts the insertion there.
      {" t", "X", "5 ins A new old|6 del B old|7 ins A X|8 ins A ext|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    packagetest::TemporaryRoot root;
    WordDocument document =
        DocxReader::read(packagetest::Package::minimal(kSayNewOldTextNow).writeTo(root.input("in.docx")));
    document.revisions.settings.enabled = true;
    document.revisions.settings.author = "A";
    replaceText(document, c.find, c.replace, kBody);
    EXPECT_EQ(changesListed(document), c.listed);
    EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
  }
}

// In a long body, replaced in stretches side by side whose new changes are
// numbered apart until all are done, an insertion a tracked replacement
// takes all the text out of is forgotten, and one it shortens lists the
// text left: the numbers of the new changes are not taken for its id.
TEST(TextReplacementTest, InsertionsTakenOutInALongBodyListWhatTheirRunsHold) {
  constexpr const char* kInsertion =
      "<w:p><w:r><w:t>ab+</w:t></w:r><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r>"
      "<w:t>XYZ</w:t></w:r></w:ins><w:r><w:t>-cd</w:t></w:r></w:p>";
  // Two matches side by side in one insertion: the end the first parts off,
  // the second empties.
  constexpr const char* kRepeatInserted =
      "<w:p><w:r><w:t>ab+</w:t></w:r><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:r>"
      "<w:t>XYYZ</w:t></w:r></w:ins><w:r><w:t>-cd</w:t></w:r></w:p>";
  const struct {
    const char* find;
    const char* listed;
    const char* paragraph = kInsertion;
  } cases[] = {
      {"+XYZ-", "2 del A +-|3 ins A Q|"},
      {"+XY", "2 del A +|3 ins A Q|1 ins A Z|"},
      {"YZ-", "1 ins A X|2 del A -|3 ins A Q|"},
      {"Y", "1 ins A X|2 ins A Q|4 ins A Q|5 ins A Z|", kRepeatInserted},
      // The end parted off lists its own text, not that of the runs as read
      // whose id its number in the stretch equals.
      {"Y", "1 ins A X|2 ins A Q|3 ins A Z|"},
  };
  std::string longBefore;
  for (int i = 0; i < 2500; ++i) longBefore += "<w:p><w:r><w:t>p</w:t></w:r></w:p>";
  for (const bool longBody : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.find) + (longBody ? ", long body" : ""));
      packagetest::TemporaryRoot root;
      WordDocument document = DocxReader::read(
          packagetest::Package::minimal((longBody ? longBefore : std::string()) + c.paragraph)
              .writeTo(root.input("in.docx")));
      document.revisions.settings.enabled = true;
      document.revisions.settings.author = "A";
      replaceText(document, c.find, "Q", kBody);
      EXPECT_EQ(changesListed(document), c.listed);
      EXPECT_EQ(changesListed(savedAndRead(document, root)), changesListed(document));
    }
  }
}

// An untracked replacement in inserted text leaves the insertion's record
// with what its runs show, and no record once they show nothing: the
// session lists and settles what a reopen of its save does, in a long body
// replaced side by side too.
TEST(TextReplacementTest, AnUntrackedReplacementInInsertedTextLeavesTheRecordWhatItsRunsShow) {
  const struct {
    const char* name;
    const char* find;
    const char* replace;
    std::string listed;
    std::string rejected;
    const char* paragraph = kSayNewTextNow;
  } cases[] = {
      {"inside it", "ew t", "X", "5 ins A nXext|", "Say  now.|"},
      {"taking all of it", "new text", "", "", "Say  now.|"},
      {"from before into it", "y new", "Q", "5 ins A  text|", "SaQ now.|"},
      {"from it on after it", "text now", "Q", "5 ins A new Q|", "Say .|"},
      // The text a deletion nested in the insertion holds stays the insertion's, as a reading lists it.
      {"inside one holding a deletion", "ew", "X", "5 ins A nX old text|6 del B old|", "Say  now.|",
       kSayNewOldTextNow},
      {"taking all it shows", "new  text", "", "5 ins A old|6 del B old|", "Say  now.|", kSayNewOldTextNow},
  };
  std::string longBefore;
  for (int i = 0; i < 2500; ++i) longBefore += "<w:p><w:r><w:t>p</w:t></w:r></w:p>";
  for (const bool longBody : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (longBody ? ", long body" : ""));
      packagetest::TemporaryRoot root;
      const std::string path =
          packagetest::Package::minimal(
              (longBody ? longBefore : std::string()) + c.paragraph)
              .writeTo(root.input("inserted.docx"));
      WordDocument document = DocxReader::read(path);
      replaceText(document, c.find, c.replace, kBody);
      EXPECT_EQ(changesListed(document), c.listed);
      const WordDocument reopened = savedAndRead(document, root);
      EXPECT_EQ(changesListed(reopened), c.listed);
      for (const WordDocument* from : {static_cast<const WordDocument*>(&document), &reopened}) {
        WordDocument all = *from;
        tryRejectAllRevisions(all);
        const std::string texts = writtentest::visibleTexts(all);
        EXPECT_EQ(texts.substr(texts.size() - std::min(texts.size(), c.rejected.size())), c.rejected);
      }
    }
  }
}

// An untracked replacement taking out all the text of a run whose formatting
// is a tracked change takes the change with it: the session listed it while
// the saved file, reopened, held none.
TEST(TextReplacementTest, AnUntrackedReplacementTakingAFormattedRunTakesItsFormatChange) {
  const std::string paragraph =
      "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:r><w:rPr><w:b/><w:rPrChange w:id=\"6\" "
      "w:author=\"A\"><w:rPr/></w:rPrChange></w:rPr><w:t>bold</w:t></w:r><w:r><w:t xml:space=\"preserve\"> now"
      "</w:t></w:r></w:p>";
  const struct {
    const char* find;
    std::string listed;
  } cases[] = {
      {"y bold n", ""},                  // the run goes
      {"bold", "6 rPrChange A |"},       // the run stays, empty, with its properties
      {"ol", "6 rPrChange A |"},
      {"now", "6 rPrChange A |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find);
    packagetest::TemporaryRoot root;
    const std::string path = packagetest::Package::minimal(paragraph).writeTo(root.input("formatted.docx"));
    WordDocument document = DocxReader::read(path);
    ASSERT_EQ(changesListed(document), "6 rPrChange A |");
    EXPECT_EQ(replaceText(document, c.find, "", kBody), 1);
    const WordDocument reopened = savedAndRead(document, root);
    EXPECT_EQ(changesListed(reopened), c.listed);
    EXPECT_EQ(changesListed(document), changesListed(reopened));
  }
}

}  // namespace text_replacement_test
}  // namespace tessaro
