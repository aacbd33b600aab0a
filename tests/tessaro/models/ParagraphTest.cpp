#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Paragraph.h"

namespace tessaro {
namespace paragraph_test {

using namespace std::chrono;

const Revision::Date kDate = sys_days{year{2024} / 3 / 5} + hours{6} + minutes{7} + seconds{8};
constexpr const char* kAttrs = R"(w:author="Ann" w:date="2024-03-05T06:07:08Z">)";

Run textRun(std::string text, std::optional<std::int64_t> revisionId = std::nullopt) {
  Run run(std::move(text), RunProperties{});
  run.revisionId = revisionId;
  return run;
}

// A run holding one element the model does not cover (a break, a reference).
Run elementRun(std::string name, std::string xml, std::optional<std::string> style = std::nullopt) {
  Run run;
  run.properties.rStyle = std::move(style);
  run.rawElements = std::vector<RawElement>{{std::move(name), std::move(xml)}};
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
  ASSERT_EQ(empty.runs().size(), 1u);
  EXPECT_EQ(empty.runs()[0]->text, "");
  EXPECT_EQ(empty.toXML(), "<w:p><w:r><w:t></w:t></w:r></w:p>");
  EXPECT_EQ(Paragraph(std::vector<tessaro::Run>{}, ParagraphProperties{}).toXML(), "<w:p></w:p>");

  // Hyperlink texts and a simple field's result stand in their place among the runs.
  Paragraph p({textRun("one "), textRun("two")}, {});
  p.children.insert(p.children.begin() + 1, Hyperlink::internal("h", "link", "target"));
  FieldSimple field;
  field.runs = {textRun("7")};
  p.children.emplace_back(field);
  EXPECT_EQ(p.getText(), "one linktwo7");
  EXPECT_EQ(p.runs().size(), 2u);  // the paragraph's own runs only

  p.children.emplace_back(CommentRangeMarker{RangeMarkerKind::start, 3});
  p.children.emplace_back(CommentRangeMarker{RangeMarkerKind::start, 5});
  p.children.emplace_back(CommentRangeMarker{RangeMarkerKind::end, 3});
  p.children.emplace_back(CommentRangeMarker{RangeMarkerKind::end, 5});
  EXPECT_EQ(p.commentRangeIds(), (std::vector<std::int64_t>{3, 5}));
}

TEST(ParagraphTest, ReplacingRunsKeepsEverythingElseInPlace) {
  Paragraph p;
  p.children = {BookmarkRangeMarker::start(1, "b"), textRun("a"), ProofErrorMarker{}, textRun("b"),
                BookmarkRangeMarker::end(1)};
  p.replaceRuns({textRun("new")});
  EXPECT_EQ(p.toXML(), R"(<w:p><w:bookmarkStart w:id="1" w:name="b"/><w:r><w:t>new</w:t></w:r>)"
                       R"(<w:proofErr w:type="spellStart"/><w:bookmarkEnd w:id="1"/></w:p>)");
  Paragraph none;
  none.children = {BookmarkRangeMarker::end(2)};
  none.replaceRuns({textRun("x")});
  EXPECT_EQ(none.toXML(), R"(<w:p><w:bookmarkEnd w:id="2"/><w:r><w:t>x</w:t></w:r></w:p>)");
}

TEST(ParagraphTest, Writer) {
  struct Case {
    const char* what;
    void (*edit)(Paragraph&);
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"one run, no properties", [](Paragraph& p) { p.children = {textRun("a")}; }, "<w:p><w:r><w:t>a</w:t></w:r></w:p>"},
      {"only a section break",
       [](Paragraph& p) { p.properties.sectionBreak = SectionBreakType::continuous; },
       R"(<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/></w:sectPr></w:pPr></w:p>)"},
      {"format change without previous properties writes an empty pPr", [](Paragraph& p) {
         p.extras.edit().revisions = {revision(7, RevisionType::paragraphChange)};
         p.extras.edit().paragraphFormatChangeRevisionId = 7;
       }, "<w:p><w:pPr></w:pPr></w:p>"},
      {"format change with previous properties", [](Paragraph& p) {
         p.extras.edit().revisions = {revision(7, RevisionType::paragraphChange)};
         p.extras.edit().paragraphFormatChangeRevisionId = 7;
         p.properties.alignment = Alignment::center;
         p.properties.sectionBreak = SectionBreakType::oddPage;
         p.extras.edit().previousProperties = ParagraphProperties{};
         p.extras.edit().previousProperties->alignment = Alignment::left;
       }, R"(<w:p><w:pPr><w:jc w:val="center"/><w:sectPr><w:type w:val="oddPage"/></w:sectPr>)" +
              open("pPrChange", 7) + R"(<w:pPr><w:jc w:val="left"/></w:pPr></w:pPrChange></w:pPr></w:p>)"},
      {"a change id naming no revision writes nothing", [](Paragraph& p) {
         p.extras.edit().paragraphFormatChangeRevisionId = 9;
         p.extras.edit().previousProperties = ParagraphProperties{};
       }, "<w:p></w:p>"},
      {"paraId only", [](Paragraph& p) { p.w14ParaId = "1A2B"; }, R"(<w:p w14:paraId="1A2B"></w:p>)"},
      {"paraId, textId, then kept attributes by name", [](Paragraph& p) {
         p.w14TextId = "77";
         p.w14ParaId = "1A2B";
         p.extras.edit().rawAttributes = {{"w:rsidR", "00A1"}, {"w14:paraId", "stale"}, {"w:rsidP", "00B2"}};
       }, R"(<w:p w14:paraId="1A2B" w14:textId="77" w:rsidP="00B2" w:rsidR="00A1"></w:p>)"},
      {"a page break run after the properties", [](Paragraph& p) {
         p.properties.keepNext = true;
         p.children = {elementRun("br", R"(<w:br w:type="page"/>)"), textRun("x")};
       }, R"(<w:p><w:pPr><w:keepNext/></w:pPr><w:r><w:br w:type="page"/></w:r><w:r><w:t>x</w:t></w:r></w:p>)"},
      {"every kind in list order", [](Paragraph& p) {
         p.children = {
             BookmarkRangeMarker::start(4, "b&m"),
             CommentRangeMarker{RangeMarkerKind::start, 2},
             textRun("t"),
             ContentControl::plainText("tag", std::nullopt, "cc"),
             Hyperlink::internal("h", "L", "b&m"),
             CommentRangeMarker{RangeMarkerKind::end, 2},
             elementRun("commentReference", R"(<w:commentReference w:id="2"/>)"),
             elementRun("footnoteReference", R"(<w:footnoteReference w:id="5"/>)", "FootnoteReference"),
             PermissionRangeMarker{RangeMarkerKind::end, "3", std::nullopt, std::nullopt},
             ProofErrorMarker{ProofErrorMarker::ErrorType::gramEnd},
             AlternateContent("<mc:AlternateContent/>", {}),
             RawElement{"smartTag", "<w:smartTag/>"},
             BookmarkRangeMarker::end(4),
         };
       }, R"(<w:p><w:bookmarkStart w:id="4" w:name="b&amp;m"/><w:commentRangeStart w:id="2"/>)"
          R"(<w:r><w:t>t</w:t></w:r>)"
          R"(<w:sdt><w:sdtPr><w:tag w:val="tag"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>cc</w:t></w:r>)"
          R"(</w:sdtContent></w:sdt>)"
          R"(<w:hyperlink w:anchor="b&amp;m">)" + Hyperlink::makeStyledRun("L").toXML() + R"(</w:hyperlink>)"
          R"(<w:commentRangeEnd w:id="2"/><w:r><w:commentReference w:id="2"/></w:r>)"
          R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="5"/></w:r>)"
          R"(<w:permEnd w:id="3"/><w:proofErr w:type="gramEnd"/><mc:AlternateContent/><w:smartTag/>)"
          R"(<w:bookmarkEnd w:id="4"/></w:p>)"},
  };
  for (const auto& c : cases) {
    Paragraph p;
    c.edit(p);
    EXPECT_EQ(p.toXML(), c.xml) << c.what;
  }
}

TEST(ParagraphTest, RevisionWrappersAndRunForms) {
  Paragraph p({textRun("a", 4), textRun("b", 4), textRun("c")}, {});
  p.extras.edit().revisions = {revision(4, RevisionType::insertion)};
  EXPECT_EQ(p.toXML(), "<w:p>" + open("ins", 4) + "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins>" +
                           "<w:r><w:t>c</w:t></w:r></w:p>");

  // Only neighbours share a wrapper: ids 1, 1, none, 1 give three groups.
  Paragraph q({textRun("a", 1), textRun("b", 1), textRun("c"), textRun("d", 1)}, {});
  q.extras.edit().revisions = {revision(1, RevisionType::deletion)};
  EXPECT_EQ(q.toXML(), "<w:p>" + open("del", 1) +
                           R"(<w:r><w:delText xml:space="preserve">a</w:delText></w:r>)"
                           R"(<w:r><w:delText xml:space="preserve">b</w:delText></w:r></w:del>)"
                           "<w:r><w:t>c</w:t></w:r>" +
                           open("del", 1) + R"(<w:r><w:delText xml:space="preserve">d</w:delText></w:r></w:del></w:p>)");

  // A revision id naming no revision of the paragraph: written plainly.
  Paragraph r({textRun("x", 99)}, {});
  EXPECT_EQ(r.toXML(), "<w:p><w:r><w:t>x</w:t></w:r></w:p>");
}

TEST(ParagraphTest, EmitRunForms) {
  const std::vector<Revision> revisions = {revision(3, RevisionType::formatChange)};
  tessaro::Run run = textRun("x\x02y");
  run.extras.edit().formatChangeRevisionId = 3;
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

  // A carriage return stands in an element of its own in deleted and restyled text too.
  tessaro::Run lines = textRun("a\r\nb");
  lines.extras.edit().formatChangeRevisionId = 3;
  EXPECT_EQ(Paragraph::emitRun(lines, false, revisions),
            "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">a</w:t><w:t xml:space=\"preserve\">&#13;</w:t>"
            "<w:t xml:space=\"preserve\">\nb</w:t></w:r>");
  EXPECT_EQ(Paragraph::emitRun(textRun("a\rb"), true, {}),
            "<w:r><w:delText xml:space=\"preserve\">a</w:delText><w:delText xml:space=\"preserve\">&#13;</w:delText>"
            "<w:delText xml:space=\"preserve\">b</w:delText></w:r>");
}

// Inserting into the list is the whole story of where a new child goes.
TEST(ParagraphTest, ChildrenInsertedIntoAReadParagraphStayWhereTheyWerePut) {
  // <w:p><w:r>Figure </w:r><w:r>1</w:r><w:r>: text</w:r><w:bookmarkEnd/></w:p>
  Paragraph read;
  read.children = {textRun("Figure "), textRun("1"), textRun(": text"), BookmarkRangeMarker::end(5)};

  // Caption wrapping: the number run becomes bookmark start, field, bookmark end.
  Paragraph caption = read;
  FieldSimple field;
  field.instr = " SEQ Figure ";
  field.runs = {textRun("1")};
  caption.children[1] = field;
  caption.children.insert(caption.children.begin() + 2, BookmarkRangeMarker::end(7));
  caption.children.insert(caption.children.begin() + 1, BookmarkRangeMarker::start(7, "_Fig1"));
  EXPECT_EQ(caption.toXML(), R"(<w:p><w:r><w:t xml:space="preserve">Figure </w:t></w:r>)"
                             R"(<w:bookmarkStart w:id="7" w:name="_Fig1"/>)"
                             R"(<w:fldSimple w:instr=" SEQ Figure "><w:r><w:t>1</w:t></w:r></w:fldSimple>)"
                             R"(<w:bookmarkEnd w:id="7"/><w:r><w:t>: text</w:t></w:r><w:bookmarkEnd w:id="5"/></w:p>)");

  // A tracked insertion splits a read run: the new run sits between the two
  // halves in its own w:ins wrapper.
  Paragraph tracked = read;
  tracked.extras.edit().revisions = {revision(11, RevisionType::insertion)};
  tracked.children[2].editRun()->text = ": te";
  tracked.children.insert(tracked.children.begin() + 3, textRun("NEW", 11));
  tracked.children.insert(tracked.children.begin() + 4, textRun("xt"));
  EXPECT_EQ(tracked.toXML(), R"(<w:p><w:r><w:t xml:space="preserve">Figure </w:t></w:r><w:r><w:t>1</w:t></w:r>)"
                             R"(<w:r><w:t>: te</w:t></w:r>)" +
                                 open("ins", 11) + "<w:r><w:t>NEW</w:t></w:r></w:ins>" +
                                 R"(<w:r><w:t>xt</w:t></w:r><w:bookmarkEnd w:id="5"/></w:p>)");

  // A run added inside a read insertion joins that insertion's wrapper.
  Paragraph inside({textRun("a", 4), textRun("b", 4)}, {});
  inside.extras.edit().revisions = {revision(4, RevisionType::insertion)};
  inside.children.insert(inside.children.begin() + 1, textRun("+", 4));
  EXPECT_EQ(inside.toXML(), "<w:p>" + open("ins", 4) +
                                "<w:r><w:t>a</w:t></w:r><w:r><w:t>+</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins></w:p>");
  // A marker between runs of one revision stands inside its one wrapper.
  inside.children.insert(inside.children.begin() + 1, ProofErrorMarker{});
  EXPECT_EQ(inside.toXML(), "<w:p>" + open("ins", 4) + "<w:r><w:t>a</w:t></w:r>" +
                                R"(<w:proofErr w:type="spellStart"/>)" +
                                "<w:r><w:t>+</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins></w:p>");
  // Any other child between them splits the wrapper; a marker at a
  // wrapper's end stands outside it.
  inside.children.insert(inside.children.begin() + 1, RawElement{"smartTag", "<w:smartTag/>"});
  EXPECT_EQ(inside.toXML(), "<w:p>" + open("ins", 4) + "<w:r><w:t>a</w:t></w:r></w:ins><w:smartTag/>" +
                                R"(<w:proofErr w:type="spellStart"/>)" + open("ins", 4) +
                                "<w:r><w:t>+</w:t></w:r><w:r><w:t>b</w:t></w:r></w:ins></w:p>");
}

// Markers among the runs of a change and of a deletion nested in it stand
// where they are, inside the wrapper they are between runs of: the nested
// one when both runs are in it, the outer one between a nested run and an
// outer one, outside at the ends of the change.
TEST(ParagraphTest, MarkersBetweenRunsOfOneChangeStandInsideItsWrapper) {
  const auto deleted = [](std::string text) {
    tessaro::Run run = textRun(std::move(text), 2);
    run.extras.edit().additionRevisionId = 1;
    return run;
  };
  Paragraph p;
  p.extras.edit().revisions = {revision(1, RevisionType::insertion), revision(2, RevisionType::deletion)};
  p.children = {BookmarkRangeMarker::start(0, "b"), textRun("a", 1), CommentRangeMarker{RangeMarkerKind::start, 3},
                deleted("x"), ProofErrorMarker{}, deleted("y"), PermissionRangeMarker{RangeMarkerKind::end, "p", {}, {}},
                textRun("b", 1), BookmarkRangeMarker::end(0), textRun("c")};
  EXPECT_EQ(p.toXML(), R"(<w:p><w:bookmarkStart w:id="0" w:name="b"/>)" + open("ins", 1) +
                           R"(<w:r><w:t>a</w:t></w:r><w:commentRangeStart w:id="3"/>)" + open("del", 2) +
                           R"(<w:r><w:delText xml:space="preserve">x</w:delText></w:r><w:proofErr w:type="spellStart"/>)"
                           R"(<w:r><w:delText xml:space="preserve">y</w:delText></w:r></w:del><w:permEnd w:id="p"/>)"
                           R"(<w:r><w:t>b</w:t></w:r></w:ins><w:bookmarkEnd w:id="0"/><w:r><w:t>c</w:t></w:r></w:p>)");
}

// Content that cannot stand inside a paragraph is never written inside one.
TEST(ParagraphTest, ParagraphLevelContentIsNeverNestedInAParagraph) {
  // A block built elsewhere (a table of contents) held as a run's raw XML.
  const std::string toc = "<w:sdt><w:sdtPr></w:sdtPr><w:sdtContent><w:p><w:r><w:t>TOC</w:t></w:r></w:p>"
                          "</w:sdtContent></w:sdt>";
  tessaro::Run block;
  block.rawXML = toc;
  block.extras.edit().paragraphLevel = true;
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

  // Inside a revision wrapper the wrapper closes before the block.
  Paragraph wrapped({textRun("a", 4), block, textRun("b", 4)}, {});
  wrapped.children[1].editRun()->revisionId = 4;
  wrapped.extras.edit().revisions = {revision(4, RevisionType::insertion)};
  EXPECT_EQ(wrapped.toXML(), "<w:p>" + open("ins", 4) + "<w:r><w:t>a</w:t></w:r></w:ins></w:p>" + toc + "<w:p>" +
                                 open("ins", 4) + "<w:r><w:t>b</w:t></w:r></w:ins></w:p>");

  // Inline raw XML (a field, a form field) stays inside the paragraph.
  tessaro::Run inlineField;
  inlineField.rawXML = R"(<w:sdt><w:sdtPr><w:placeholder/></w:sdtPr><w:sdtContent><w:r><w:t>f</w:t></w:r></w:sdtContent></w:sdt>)";
  EXPECT_EQ(Paragraph({inlineField}, {}).toXML(), "<w:p>" + *inlineField.rawXML + "</w:p>");
}

TEST(ParagraphTest, EditedAlternateContentFallbackIsRefused) {
  Paragraph p({textRun("a")}, {});
  p.children.emplace_back(AlternateContent("<mc:AlternateContent>1</mc:AlternateContent>", {textRun("f")}));
  p.children.emplace_back(AlternateContent("<mc:AlternateContent>2</mc:AlternateContent>", {textRun("g")}));
  EXPECT_EQ(p.toXMLThrowing(), "<w:p><w:r><w:t>a</w:t></w:r><mc:AlternateContent>1</mc:AlternateContent>"
                               "<mc:AlternateContent>2</mc:AlternateContent></w:p>");

  // Assigning the same runs is an edit too.
  auto& second = *p.children[2].edit<AlternateContent>();
  second.setFallbackRuns(second.fallbackRuns());
  try {
    (void)p.toXMLThrowing();
    FAIL() << "stale alternate content was written";
  } catch (const RoundtripError& e) {
    EXPECT_EQ(e.position(), 3);  // its place among the paragraph's children
    EXPECT_STREQ(e.what(), "AlternateContent at position 3 has typed fallbackRuns edits that have not been "
                           "re-serialised into rawXML; refusing to write stale data.");
  }
  // The non-throwing writer used by callers that make no check writes rawXML.
  EXPECT_NO_THROW((void)p.toXML());
}

TEST(ParagraphTest, ReadParagraphAndRunGoBackAsReadUntilChanged) {
  const std::string source = R"(<w:p w:rsidR="00A1"><w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r></w:p>)";
  Paragraph p({textRun("Hello")}, {});
  p.editRun(0)->source = SourceText::copyOf(R"(<w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r>)");
  p.source = SourceText::copyOf(source);
  EXPECT_EQ(p.toXML(), source);
  EXPECT_EQ(p.runs()[0]->toXML(), R"(<w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r>)");

  // An edit of the paragraph regenerates it; the untouched run stays as read.
  BodyChild edited = BodyChild::paragraph(p);
  edited.editParagraph()->properties.alignment = Alignment::right;
  EXPECT_EQ(xmlForBodyChild(edited),
            R"(<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r w:rsidRPr="1"><w:t>Hello</w:t></w:r></w:p>)");

  // An edit of the run regenerates the run and so the paragraph.
  BodyChild runEdited = BodyChild::paragraph(p);
  runEdited.editParagraph()->editRun(0)->text = "Bye";
  EXPECT_EQ(xmlForBodyChild(runEdited), "<w:p><w:r><w:t>Bye</w:t></w:r></w:p>");
  // A change of one byte that writes as many bytes still reaches the XML.
  BodyChild oneByte = BodyChild::paragraph(p);
  oneByte.editParagraph()->editRun(0)->text = "Hellp";
  EXPECT_EQ(xmlForBodyChild(oneByte), "<w:p><w:r><w:t>Hellp</w:t></w:r></w:p>");
  EXPECT_EQ(p.toXML(), source);  // the paragraph copied from is untouched

  // A run read inside a deletion goes back as read, inside its wrapper.
  Paragraph deleted({textRun("old", 2)}, {});
  deleted.extras.edit().revisions = {revision(2, RevisionType::deletion)};
  const std::string readRun = R"(<w:r w:rsidDel="9"><w:delText>old</w:delText></w:r>)";
  deleted.editRun(0)->source = SourceText::copyOf(readRun);
  EXPECT_EQ(deleted.toXML(), "<w:p>" + open("del", 2) + readRun + "</w:del></w:p>");
}

}  // namespace paragraph_test
}  // namespace tessaro
