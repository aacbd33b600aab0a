#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/models/Paragraph.h"

namespace tessaro {
namespace {

using namespace std::chrono;

const Revision::Date kDate = sys_days{year{2024} / 3 / 5} + hours{6} + minutes{7} + seconds{8};
constexpr const char* kAttrs = R"(w:author="Ann" w:date="2024-03-05T06:07:08Z">)";

Run textRun(std::string text, std::optional<std::int64_t> position = std::nullopt,
            std::optional<std::int64_t> revisionId = std::nullopt) {
  Run run(std::move(text), RunProperties{});
  run.position = position;
  run.revisionId = revisionId;
  return run;
}

Revision revision(std::int64_t id, RevisionType type) {
  return Revision::withContent(id, type, "Ann", kDate, std::nullopt, std::nullopt);
}

std::string open(std::string_view element, std::int64_t id) {
  return "<w:" + std::string(element) + " w:id=\"" + std::to_string(id) + "\" " + kAttrs;
}

TEST(ParagraphTest, ConstructorsAndText) {
  const Paragraph empty(std::string(), ParagraphProperties{});
  ASSERT_EQ(empty.runs.size(), 1u);
  EXPECT_EQ(empty.runs[0].text, "");
  EXPECT_EQ(empty.toXML(), "<w:p><w:r><w:t></w:t></w:r></w:p>");
  EXPECT_EQ(Paragraph(std::vector<tessaro::Run>{}, ParagraphProperties{}).toXML(), "<w:p></w:p>");

  // Hyperlink texts come after all run texts, whatever the source order.
  Paragraph p({textRun("one ", 2), textRun("two", 4)}, {});
  Hyperlink link = Hyperlink::internal("h", "link", "target");
  link.position = 3;
  p.hyperlinks = {link};
  FieldSimple field;
  field.runs = {textRun("7")};
  p.fieldSimples = {field};
  EXPECT_EQ(p.getText(), "one twolink");

  p.commentRangeMarkers = {{RangeMarkerKind::start, 3, 1}, {RangeMarkerKind::start, 5, 2},
                           {RangeMarkerKind::end, 3, 3}, {RangeMarkerKind::end, 5, 4}};
  EXPECT_EQ(p.commentRangeIds(), (std::vector<std::int64_t>{3, 5}));
}

TEST(ParagraphTest, FixedOrderWriter) {
  struct Case {
    const char* what;
    void (*edit)(Paragraph&);
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"one run, no properties", [](Paragraph& p) { p.runs = {textRun("a")}; }, "<w:p><w:r><w:t>a</w:t></w:r></w:p>"},
      {"only a section break",
       [](Paragraph& p) { p.properties.sectionBreak = SectionBreakType::continuous; },
       R"(<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/></w:sectPr></w:pPr></w:p>)"},
      {"format change without previous properties writes an empty pPr", [](Paragraph& p) {
         p.revisions = {revision(7, RevisionType::paragraphChange)};
         p.paragraphFormatChangeRevisionId = 7;
       }, "<w:p><w:pPr></w:pPr></w:p>"},
      {"format change with previous properties", [](Paragraph& p) {
         p.revisions = {revision(7, RevisionType::paragraphChange)};
         p.paragraphFormatChangeRevisionId = 7;
         p.properties.alignment = Alignment::center;
         p.properties.sectionBreak = SectionBreakType::oddPage;
         p.previousProperties = ParagraphProperties{};
         p.previousProperties->alignment = Alignment::left;
       }, R"(<w:p><w:pPr><w:jc w:val="center"/><w:sectPr><w:type w:val="oddPage"/></w:sectPr>)" +
              open("pPrChange", 7) + R"(<w:pPr><w:jc w:val="left"/></w:pPr></w:pPrChange></w:pPr></w:p>)"},
      {"a change id naming no revision writes nothing", [](Paragraph& p) {
         p.paragraphFormatChangeRevisionId = 9;
         p.previousProperties = ParagraphProperties{};
       }, "<w:p></w:p>"},
      {"paraId only", [](Paragraph& p) { p.w14ParaId = "1A2B"; }, R"(<w:p w14:paraId="1A2B"></w:p>)"},
      {"paraId, textId, then kept attributes by name", [](Paragraph& p) {
         p.w14TextId = "77";
         p.w14ParaId = "1A2B";
         p.rawAttributes = {{"w:rsidR", "00A1"}, {"w14:paraId", "stale"}, {"w:rsidP", "00B2"}};
       }, R"(<w:p w14:paraId="1A2B" w14:textId="77" w:rsidP="00B2" w:rsidR="00A1"></w:p>)"},
      {"page break right after the properties", [](Paragraph& p) {
         p.properties.keepNext = true;
         p.hasPageBreak = true;
         p.runs = {textRun("x")};
       }, R"(<w:p><w:pPr><w:keepNext/></w:pPr><w:r><w:br w:type="page"/></w:r><w:r><w:t>x</w:t></w:r></w:p>)"},
      {"everything in its fixed place", [](Paragraph& p) {
         p.runs = {textRun("t")};
         p.bookmarks = {{4, "b&m"}};
         p.commentIds = {2};
         p.footnoteIds = {5};
         p.endnoteIds = {6};
         p.hyperlinks = {Hyperlink::internal("h", "L", "b&m")};
         p.contentControls = {ContentControl::plainText("tag", std::nullopt, "cc")};
       }, R"(<w:p><w:bookmarkStart w:id="4" w:name="b&amp;m"/><w:commentRangeStart w:id="2"/>)"
          R"(<w:r><w:t>t</w:t></w:r>)"
          R"(<w:sdt><w:sdtPr><w:tag w:val="tag"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>cc</w:t></w:r>)"
          R"(</w:sdtContent></w:sdt>)"
          R"(<w:hyperlink w:anchor="b&amp;m">)" + Hyperlink::makeStyledRun("L").toXML() + R"(</w:hyperlink>)"
          R"(<w:commentRangeEnd w:id="2"/><w:r><w:commentReference w:id="2"/></w:r>)"
          R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="5"/></w:r>)"
          R"(<w:r><w:rPr><w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id="6"/></w:r>)"
          R"(<w:bookmarkEnd w:id="4"/></w:p>)"},
  };
  for (const auto& c : cases) {
    Paragraph p;
    c.edit(p);
    ASSERT_FALSE(p.hasSourcePositionedChildren()) << c.what;
    EXPECT_EQ(p.toXML(), c.xml) << c.what;
  }
}

TEST(ParagraphTest, RevisionWrappersAndRunForms) {
  Paragraph p({textRun("a", std::nullopt, 4), textRun("b", std::nullopt, 4), textRun("c")}, {});
  p.revisions = {revision(4, RevisionType::insertion)};
  EXPECT_EQ(p.toXML(), "<w:p>" + open("ins", 4) + "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins>" +
                           "<w:r><w:t>c</w:t></w:r></w:p>");

  // Only neighbours share a wrapper: ids 1, 1, none, 1 give three groups.
  Paragraph q({textRun("a", std::nullopt, 1), textRun("b", std::nullopt, 1), textRun("c"),
               textRun("d", std::nullopt, 1)},
              {});
  q.revisions = {revision(1, RevisionType::deletion)};
  EXPECT_EQ(q.toXML(), "<w:p>" + open("del", 1) +
                           R"(<w:r><w:delText xml:space="preserve">a</w:delText></w:r>)"
                           R"(<w:r><w:delText xml:space="preserve">b</w:delText></w:r></w:del>)"
                           "<w:r><w:t>c</w:t></w:r>" +
                           open("del", 1) + R"(<w:r><w:delText xml:space="preserve">d</w:delText></w:r></w:del></w:p>)");

  // A revision id naming no revision of the paragraph: written plainly.
  Paragraph r({textRun("x", std::nullopt, 99)}, {});
  EXPECT_EQ(r.toXML(), "<w:p><w:r><w:t>x</w:t></w:r></w:p>");
}

TEST(ParagraphTest, EmitRunForms) {
  const std::vector<Revision> revisions = {revision(3, RevisionType::formatChange)};
  tessaro::Run run = textRun("x\x02y");
  run.formatChangeRevisionId = 3;
  // A format change without previous formatting still opens w:rPr.
  EXPECT_EQ(Paragraph::emitRun(run, false, revisions), R"(<w:r><w:rPr></w:rPr><w:t xml:space="preserve">xy</w:t></w:r>)");

  Revision withPrevious = revision(3, RevisionType::formatChange);
  RunProperties bold;
  bold.bold = true;
  withPrevious.previousFormat = bold;
  run.properties.italic = true;
  const std::string xml = Paragraph::emitRun(run, true, {withPrevious});
  EXPECT_EQ(xml, "<w:r><w:rPr><w:i/>" + open("rPrChange", 3) + bold.toChangeXML() +
                     R"(</w:rPrChange></w:rPr><w:delText xml:space="preserve">xy</w:delText></w:r>)");

  // Raw XML is written as it is, whatever the context.
  tessaro::Run raw;
  raw.rawXML = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  EXPECT_EQ(Paragraph::emitRun(raw, true, {}), *raw.rawXML);
  // Outside any wrapper a run is written by the run writer.
  EXPECT_EQ(Paragraph::emitRun(textRun(" a"), false, {}), R"(<w:r><w:t xml:space="preserve"> a</w:t></w:r>)");
}

TEST(ParagraphTest, ReadParagraphComesBackInSourceOrder) {
  // <w:p><w:pPr/><w:bookmarkStart/><w:r/><w:proofErr/><w:r/><w:bookmarkEnd/><w:bookmarkStart/></w:p>
  Paragraph p({textRun("A", 3), textRun("B", 5)}, {});
  p.properties.style = "Caption";
  p.bookmarks = {{1, "first"}};
  p.bookmarkMarkers = {{RangeMarkerKind::start, 1, 2}, {RangeMarkerKind::end, 1, 6},
                       {RangeMarkerKind::start, 9, 7}};
  p.proofErrorMarkers = {{ProofErrorMarker::ErrorType::spellStart, 4}};
  ASSERT_TRUE(p.hasSourcePositionedChildren());
  EXPECT_EQ(p.toXML(), R"(<w:p><w:pPr><w:pStyle w:val="Caption"/></w:pPr><w:bookmarkStart w:id="1" w:name="first"/>)"
                       R"(<w:r><w:t>A</w:t></w:r><w:proofErr w:type="spellStart"/><w:r><w:t>B</w:t></w:r>)"
                       R"(<w:bookmarkEnd w:id="1"/><w:bookmarkStart w:id="9" w:name=""/></w:p>)");
}

TEST(ParagraphTest, EqualPositionsKeepListScanOrder) {
  Paragraph p({textRun("r", 2)}, {});
  Hyperlink link = Hyperlink::internal("h", "L", "t");
  link.position = 2;
  ContentControl control = ContentControl::plainText(std::nullopt, std::nullopt, "c");
  control.position = 2;
  p.contentControls = {control};
  p.hyperlinks = {link};
  const std::string xml = p.toXML();
  const auto run = xml.find("<w:r><w:t>r</w:t></w:r>");
  const auto hyperlink = xml.find("<w:hyperlink");
  const auto sdt = xml.find("<w:sdt>");
  ASSERT_NE(run, std::string::npos);
  EXPECT_LT(run, hyperlink);
  EXPECT_LT(hyperlink, sdt);
}

TEST(ParagraphTest, CommentsWithoutMarkersAndChildrenMadeByEditing) {
  Paragraph p({textRun("read", 3)}, {});
  p.commentRangeMarkers = {{RangeMarkerKind::start, 1, 2}, {RangeMarkerKind::end, 1, 4}};
  p.commentIds = {1, 8};
  ContentControl added = ContentControl::plainText(std::nullopt, std::nullopt, "new");
  p.contentControls = {added};
  EXPECT_EQ(p.toXML(), R"(<w:p><w:commentRangeStart w:id="8"/><w:commentRangeStart w:id="1"/>)"
                       R"(<w:r><w:t>read</w:t></w:r><w:commentRangeEnd w:id="1"/>)" +
                           added.toXML() +
                           R"(<w:commentRangeEnd w:id="8"/><w:r><w:commentReference w:id="8"/></w:r></w:p>)");
}

// A run added to a read paragraph goes right after the run before it in the
// run list, not to the end of the paragraph.
TEST(ParagraphTest, RunsAddedToAReadParagraphStayWhereTheyWerePut) {
  // <w:p><w:pPr/><w:r>Figure </w:r><w:r>1</w:r><w:r>: text</w:r><w:bookmarkEnd/></w:p>
  Paragraph read({textRun("Figure ", 2), textRun("1", 3), textRun(": text", 4)}, {});
  read.bookmarks = {{5, "keep"}};
  read.bookmarkMarkers = {{RangeMarkerKind::end, 5, 5}};

  // Caption wrapping: the number run becomes bookmark start, field, bookmark
  // end; the field takes the number's position, the bookmark runs have none.
  Paragraph caption = read;
  tessaro::Run bookmarkStart;
  bookmarkStart.rawXML = R"(<w:bookmarkStart w:id="7" w:name="_Fig1"/>)";
  tessaro::Run field;
  field.rawXML = "<w:r><w:fldSimple/></w:r>";
  field.position = 3;
  tessaro::Run bookmarkEnd;
  bookmarkEnd.rawXML = R"(<w:bookmarkEnd w:id="7"/>)";
  caption.runs = {caption.runs[0], bookmarkStart, field, bookmarkEnd, caption.runs[2]};
  EXPECT_EQ(caption.toXML(), R"(<w:p><w:r><w:t xml:space="preserve">Figure </w:t></w:r>)"
                             R"(<w:bookmarkStart w:id="7" w:name="_Fig1"/><w:r><w:fldSimple/></w:r>)"
                             R"(<w:bookmarkEnd w:id="7"/><w:r><w:t>: text</w:t></w:r><w:bookmarkEnd w:id="5"/></w:p>)");

  // The same with the number as the first run: the bookmark start precedes it.
  Paragraph leading({textRun("1", 2), textRun(" rest", 3)}, {});
  leading.proofErrorMarkers = {{ProofErrorMarker::ErrorType::gramEnd, 4}};
  tessaro::Run first = field;
  first.position = 2;
  leading.runs = {bookmarkStart, first, bookmarkEnd, leading.runs[1]};
  EXPECT_EQ(leading.toXML(), R"(<w:p><w:bookmarkStart w:id="7" w:name="_Fig1"/><w:r><w:fldSimple/></w:r>)"
                             R"(<w:bookmarkEnd w:id="7"/><w:r><w:t xml:space="preserve"> rest</w:t></w:r>)"
                             R"(<w:proofErr w:type="gramEnd"/></w:p>)");

  // A tracked insertion splits a read run: the new run sits between the two
  // halves in its own w:ins wrapper.
  Paragraph tracked = read;
  tracked.revisions = {revision(11, RevisionType::insertion)};
  tessaro::Run head = tracked.runs[2];
  head.text = ": te";
  tessaro::Run tail = tracked.runs[2];
  tail.text = "xt";
  tracked.runs = {tracked.runs[0], tracked.runs[1], head, textRun("NEW", std::nullopt, 11), tail};
  EXPECT_EQ(tracked.toXML(), R"(<w:p><w:r><w:t xml:space="preserve">Figure </w:t></w:r><w:r><w:t>1</w:t></w:r>)"
                             R"(<w:r><w:t>: te</w:t></w:r>)" +
                                 open("ins", 11) + "<w:r><w:t>NEW</w:t></w:r></w:ins>" +
                                 R"(<w:r><w:t>xt</w:t></w:r><w:bookmarkEnd w:id="5"/></w:p>)");

  // A run added inside a read insertion joins that insertion's wrapper.
  Paragraph inside({textRun("a", 2, 4), textRun("b", 3, 4)}, {});
  inside.revisions = {revision(4, RevisionType::insertion)};
  inside.runs.insert(inside.runs.begin() + 1, textRun("+", std::nullopt, 4));
  EXPECT_EQ(inside.toXML(), "<w:p>" + open("ins", 4) +
                                "<w:r><w:t>a</w:t></w:r><w:r><w:t>+</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins></w:p>");

  // Runs with nothing read to follow go after the positioned children, still wrapped.
  Paragraph replaced;
  replaced.bookmarkMarkers = {{RangeMarkerKind::end, 5, 2}};
  replaced.revisions = {revision(4, RevisionType::insertion)};
  replaced.runs = {textRun("x", std::nullopt, 4)};
  EXPECT_EQ(replaced.toXML(),
            R"(<w:p><w:bookmarkEnd w:id="5"/>)" + open("ins", 4) + "<w:r><w:t>x</w:t></w:r></w:ins></w:p>");
}

// Content that cannot stand inside a paragraph is never written inside one.
TEST(ParagraphTest, ParagraphLevelContentIsNeverNestedInAParagraph) {
  // A content control whose content is paragraph-level writes runs only.
  Paragraph withControl;
  withControl.contentControls = {
      ContentControl::richText("t", std::nullopt, R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)")};
  const std::string controlXML = withControl.toXML();
  EXPECT_EQ(controlXML.find("<w:p>", 1), std::string::npos) << controlXML;
  EXPECT_NE(controlXML.find("<w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent>"), std::string::npos);

  // A block built elsewhere (a table of contents) held as a run's raw XML.
  const std::string toc = "<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent><w:p><w:r><w:t>TOC</w:t></w:r></w:p>"
                          "</w:sdtContent></w:sdt>";
  tessaro::Run block;
  block.rawXML = toc;
  EXPECT_EQ(Paragraph({block}, {}).toXML(), toc);

  // Content around it stays in order, in paragraphs of their own.
  ParagraphProperties centred;
  centred.alignment = Alignment::center;
  Paragraph mixed({textRun("before"), block, textRun("after")}, centred);
  mixed.w14ParaId = "01";
  EXPECT_EQ(mixed.toXML(), R"(<w:p w14:paraId="01"><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>before</w:t></w:r></w:p>)" +
                               toc + R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>after</w:t></w:r></w:p>)");

  // Properties before the block keep their paragraph.
  Paragraph headed({block}, centred);
  EXPECT_EQ(headed.toXML(), R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr></w:p>)" + toc);

  // Inline raw XML (a field, a form field) stays inside the paragraph.
  tessaro::Run inlineField;
  inlineField.rawXML = R"(<w:sdt><w:sdtPr><w:placeholder/></w:sdtPr><w:sdtContent><w:r><w:t>f</w:t></w:r></w:sdtContent></w:sdt>)";
  EXPECT_EQ(Paragraph({inlineField}, {}).toXML(), "<w:p>" + *inlineField.rawXML + "</w:p>");
}

TEST(ParagraphTest, EditedAlternateContentFallbackIsRefused) {
  Paragraph p({textRun("a", 2)}, {});
  p.alternateContents = {AlternateContent("<mc:AlternateContent>1</mc:AlternateContent>", {textRun("f")}, 3),
                         AlternateContent("<mc:AlternateContent>2</mc:AlternateContent>", {textRun("g")}, 7)};
  EXPECT_EQ(p.toXMLThrowing(), "<w:p><w:r><w:t>a</w:t></w:r><mc:AlternateContent>1</mc:AlternateContent>"
                               "<mc:AlternateContent>2</mc:AlternateContent></w:p>");

  // Assigning the same runs is an edit too.
  p.alternateContents[1].setFallbackRuns(p.alternateContents[1].fallbackRuns());
  try {
    (void)p.toXMLThrowing();
    FAIL() << "stale alternate content was written";
  } catch (const RoundtripError& e) {
    EXPECT_EQ(e.position(), 7);
    EXPECT_STREQ(e.what(), "AlternateContent at position 7 has typed fallbackRuns edits that have not been "
                           "re-serialised into rawXML; refusing to write stale data.");
  }
  // The non-throwing writer used by callers that make no check writes rawXML.
  EXPECT_NO_THROW((void)p.toXML());

  Paragraph unplaced;
  unplaced.alternateContents = {AlternateContent("<mc:AlternateContent/>", {}, std::nullopt)};
  unplaced.alternateContents[0].mutableFallbackRuns().push_back(textRun("x"));
  EXPECT_TRUE(unplaced.alternateContents[0].fallbackRunsModified());
  try {
    (void)unplaced.toXMLThrowing();
    FAIL();
  } catch (const RoundtripError& e) {
    EXPECT_EQ(e.position(), 0);
  }
}

TEST(ParagraphTest, ReadParagraphAndRunGoBackAsReadUntilChanged) {
  const std::string source = R"(<w:p w:rsidR="00A1"><w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r></w:p>)";
  Paragraph p({textRun("Hello", 2)}, {});
  keepSource(p.runs[0], R"(<w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r>)", [](const tessaro::Run& r) { return r.toXML(); });
  keepSource(p, source, [](const Paragraph& x) { return x.toXML(); });
  EXPECT_EQ(p.toXML(), source);
  EXPECT_EQ(p.runs[0].toXML(), R"(<w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r>)");

  // An edit of the paragraph regenerates it; the untouched run stays as read.
  Paragraph edited = p;
  edited.properties.alignment = Alignment::right;
  EXPECT_EQ(edited.toXML(), R"(<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r></w:p>)");

  // An edit of the run regenerates the run and so the paragraph.
  Paragraph runEdited = p;
  runEdited.runs[0].text = "Bye";
  EXPECT_EQ(runEdited.toXML(), "<w:p><w:r><w:t>Bye</w:t></w:r></w:p>");

  // A run read inside a deletion is fingerprinted in that context.
  Paragraph deleted({textRun("old", 3, 2)}, {});
  deleted.revisions = {revision(2, RevisionType::deletion)};
  const std::string readRun = R"(<w:r w:rsidDel="9"><w:delText>old</w:delText></w:r>)";
  keepSource(deleted.runs[0], readRun,
             [&](const tessaro::Run& r) { return Paragraph::emitRun(r, true, deleted.revisions); });
  EXPECT_EQ(deleted.toXML(), "<w:p>" + open("del", 2) + readRun + "</w:del></w:p>");
}

}  // namespace
}  // namespace tessaro
