/*
 * Parses small WordprocessingML snippets into the paragraph model and checks what the model holds
 * and what it writes back. Most tests build a Read, which owns the parsed snippet and the
 * Paragraph made from it, then look at children, revisions and properties. Two ways of writing are
 * told apart: a paragraph still tied to its source gives back the bytes it was read from, while
 * one edited through Shared, or with its source cleared, is rebuilt from the model. That second
 * road shows whether markup the model has no type for survives in its place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/reader/AlternateContentReader.h"
#include "tessaro/reader/ParagraphReader.h"

namespace tessaro::reader {
namespace paragraph_reader_test {

using readertest::Fixture;
using namespace std::chrono;

const RelationshipsCollection kNoRelationships;
const std::vector<StyleInfo> kNoStyles;
const Numbering kNoNumbering;
// A fixed time makes the date given to an undated change predictable; the last check on rejected
// format changes compares against it.
const Revision::Date kReadingTime = sys_days{year{2030} / 1 / 1};
const BlockReadContext kContext{kNoRelationships, kNoStyles, kNoNumbering, kReadingTime};

// The members are initialised in declaration order, so fixture has to stay above paragraph: the
// paragraph is parsed from the part the fixture holds. Keeping both also lets a test compare the
// output with the source bytes.
struct Read {
  Fixture fixture;
  Paragraph paragraph;
  explicit Read(const std::string& xml)
      : fixture(xml), paragraph(parseParagraph(*fixture.part, fixture.element(), kContext)) {}
};

TEST(ParagraphReaderTest, EmptyParagraph) {
  const Read r("<w:p/>");
  EXPECT_TRUE(r.paragraph.children.empty());
  EXPECT_EQ(r.paragraph.properties, ParagraphProperties{});
  EXPECT_EQ(r.paragraph.semantic, SemanticAnnotation::paragraph());
  EXPECT_EQ(r.paragraph.toXML(), "<w:p/>");
}

TEST(ParagraphReaderTest, EveryChildInItsOrder) {
  // The input mixes an empty w14:textId, whitespace after w:pPr and markup with no model type, so
  // one paragraph covers typed children, kept children and dropped whitespace.
  const Read r(
      "<w:p w:rsidR=\"00AB\" w14:paraId=\"1A2B3C4D\" w14:textId=\"\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>\n  "
      "<w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"bm\"/><w:bookmarkEnd w:id=\"1\"/>"
      "<w:r><w:t>b</w:t></w:r><w:commentRangeStart w:id=\"3\"/><w:commentRangeEnd w:id=\"3\"/>"
      "<w:proofErr w:type=\"spellStart\"/><w:permStart w:id=\"p\" w:edGrp=\"everyone\"/><w:permEnd/>"
      "<w:sdt><w:sdtContent><w:r><w:t>c</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:hyperlink w:anchor=\"bm\"><w:r><w:t>d</w:t></w:r></w:hyperlink>"
      "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>"
      "<w:smartTag w:element=\"x\"><w:r><w:t>e</w:t></w:r></w:smartTag>"
      "<w:customXml w:element=\"y\"/><w:dir w:val=\"rtl\"/><w:bdo w:val=\"ltr\"/><m:oMath/></w:p>");
  const Paragraph& p = r.paragraph;
  EXPECT_EQ(p.w14ParaId, "1A2B3C4D");
  // An empty w14:textId counts as no id, and it does not turn up among the kept attributes below
  // either.
  EXPECT_FALSE(p.w14TextId);
  EXPECT_EQ(p.extras->rawAttributes, (KeptAttributes{{"w:rsidR", "00AB"}}));
  EXPECT_EQ(p.properties.alignment, Alignment::center);
  using Kind = ParagraphChild::Kind;
  // Neither w:pPr nor the whitespace gives a child, which leaves 17 entries. The last five, from
  // w:smartTag to m:oMath, are held as raw elements.
  const std::vector<Kind> kinds = {
      Kind::run, Kind::bookmarkMarker, Kind::bookmarkMarker, Kind::run, Kind::commentMarker, Kind::commentMarker,
      Kind::proofError, Kind::permissionMarker, Kind::permissionMarker, Kind::contentControl, Kind::hyperlink,
      Kind::field, Kind::kept, Kind::kept, Kind::kept, Kind::kept, Kind::kept,
  };
  // A wrong size has to stop the test here, as the loop and the fixed indexes below would
  // otherwise run past the end of children.
  ASSERT_EQ(p.children.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(p.children[i].kind(), kinds[i]) << i;
  EXPECT_EQ(*p.children[1].as<BookmarkRangeMarker>(), BookmarkRangeMarker::start(1, "bm"));
  EXPECT_EQ(*p.children[2].as<BookmarkRangeMarker>(), BookmarkRangeMarker::end(1));
  EXPECT_EQ(*p.children[5].as<CommentRangeMarker>(), (CommentRangeMarker{RangeMarkerKind::end, 3}));
  EXPECT_EQ(*p.children[6].as<ProofErrorMarker>(), ProofErrorMarker{ProofErrorMarker::ErrorType::spellStart});
  EXPECT_EQ(p.children[7].as<PermissionRangeMarker>()->editorGroup, "everyone");
  // A permission marker without an id is still modelled, with an empty id, whereas a comment range
  // start without one is kept as raw XML.
  EXPECT_EQ(p.children[8].as<PermissionRangeMarker>()->id, "");
  EXPECT_EQ(p.children[10].as<Hyperlink>()->id, "bm@12");  // named by its place among the w:p's children
  EXPECT_EQ(p.children[12].as<RawElement>()->name, "smartTag");
  EXPECT_EQ(p.children[13].as<RawElement>()->name, "customXml");
  EXPECT_EQ(*p.children[15].as<RawElement>(), (RawElement{"bdo", "<w:bdo w:val=\"ltr\"/>"}));
  EXPECT_EQ(*p.children[16].as<RawElement>(), (RawElement{"oMath", "<m:oMath/>"}));
  // Run text comes from "a", "b", the hyperlink's "d" and the field's "1". The "c" in the content
  // control and the "e" in the kept smart tag are left out.
  EXPECT_EQ(p.getText(), "abd1");  // the simple field shows its result

  // Unchanged, it goes back as read; changed, in source order without the
  // whitespace between children.
  EXPECT_EQ(p.toXML(), r.fixture.part->sourceOf(r.fixture.element()));
  Shared<Paragraph> changed(p);  // held as a body holds it
  // The index counts runs, not children: run 1 is the "b" at children[3], because two bookmark
  // markers stand between the runs.
  changed.edit().editRun(1)->text = "B";
  const std::string xml = changed->toXML();
  // Position 0 pins the very start of the output. The paragraph id now comes before the kept
  // w:rsidR, the reverse of the source, and the whitespace after w:pPr is gone.
  EXPECT_EQ(xml.find("<w:p w14:paraId=\"1A2B3C4D\" w:rsidR=\"00AB\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                     "<w:r><w:t>a</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"bm\"/><w:bookmarkEnd w:id=\"1\"/>"
                     "<w:r><w:t>B</w:t></w:r><w:commentRangeStart"),
            0u)
      << xml;
  EXPECT_NE(xml.find("<w:bdo w:val=\"ltr\"/><m:oMath/></w:p>"), std::string::npos) << xml;
}

// The model holds a control's content as XML only when it opens with a main
// namespace element; one opening with alternate content or math was taken
// for text and, once the paragraph was rewritten, written as escaped text
// (its markup shown as letters). Such a control stays as read.
TEST(ParagraphReaderTest, AControlWhoseContentOpensOutsideTheMainNamespaceStaysAsRead) {
  const std::string alternate =
      "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>Glow</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>Glow</w:t></w:r></mc:Fallback></mc:AlternateContent>";
  const std::string math = "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>";
  // The flag says whether the control ends up as a RawElement. In the third case the outer control
  // opens with another control, whose own content opens with math, and that is enough to keep the
  // whole outer control as read.
  const struct {
    std::string control;
    bool kept;
  } cases[] = {
      {"<w:sdt><w:sdtPr><w:id w:val=\"3\"/></w:sdtPr><w:sdtContent>" + alternate + "</w:sdtContent></w:sdt>", true},
      {"<w:sdt><w:sdtContent>" + math + "<w:r><w:t>y</w:t></w:r></w:sdtContent></w:sdt>", true},
      {"<w:sdt><w:sdtContent><w:sdt><w:sdtContent>" + math + "</w:sdtContent></w:sdt><w:r><w:t>y</w:t></w:r>"
       "</w:sdtContent></w:sdt>",
       true},
      // Content opening with a run holds what follows as XML: modelled.
      {"<w:sdt><w:sdtContent><w:r><w:t>y</w:t></w:r>" + math + "</w:sdtContent></w:sdt>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const Read r("<w:p>" + c.control + "<w:r><w:t>a</w:t></w:r></w:p>");
    ASSERT_EQ(r.paragraph.children.size(), 2u);
    EXPECT_EQ(r.paragraph.children[0].as<RawElement>() != nullptr, c.kept);
    Shared<Paragraph> changed(r.paragraph);
    // The edit rewrites the paragraph from the model. Run 0 is the "a" after the control even when
    // the control is modelled, so the control's own markup must come out unchanged.
    changed.edit().editRun(0)->text = "B";
    const std::string xml = changed->toXML();
    EXPECT_NE(xml.find(c.control), std::string::npos) << xml;
    // The snippets hold no escaped text of their own, so a single "&lt;" in the output would mean
    // markup was written as letters.
    EXPECT_EQ(xml.find("&lt;"), std::string::npos) << xml;
  }
}

TEST(ParagraphReaderTest, ElementsTheModelCannotHoldAreKeptInPlace) {
  // Each entry fails for its own reason: no name, an id that is not a number, an id one above the
  // largest signed 64-bit value, no id, an unknown error type, no type at all, and a w:pPr that is
  // not the first.
  const std::string kept[] = {
      "<w:bookmarkStart w:id=\"2\"/>",
      "<w:bookmarkEnd w:id=\"x\"/>",
      "<w:bookmarkStart w:id=\"9223372036854775808\" w:name=\"big\"/>",
      "<w:commentRangeStart/>",
      "<w:proofErr w:type=\"spell\"/>",
      "<w:proofErr/>",
      "<w:pPr><w:jc w:val=\"left\"/></w:pPr>",
  };
  for (const auto& element : kept) {
    // The empty w:pPr in front takes the role of the paragraph's properties, which makes the last
    // entry a second w:pPr and so an ordinary kept child.
    Read r("<w:p><w:pPr/>" + element + "<w:r><w:t>x</w:t></w:r></w:p>");
    Paragraph& p = r.paragraph;
    ASSERT_EQ(p.children.size(), 2u) << element;
    EXPECT_EQ(p.children[0].kind(), ParagraphChild::Kind::kept) << element;
    EXPECT_TRUE(p.children[1].asRun());
    Shared<Paragraph> held(p);
    held.edit().editRun(0)->text = "y";
    // The leading empty w:pPr is not written back, since it set nothing, while the kept element
    // returns unchanged ahead of the edited run.
    EXPECT_EQ(held->toXML(), "<w:p>" + element + "<w:r><w:t>y</w:t></w:r></w:p>");
  }
  // The largest id is read, never wrapped.
  EXPECT_EQ(Read("<w:p><w:bookmarkEnd w:id=\"9223372036854775807\"/></w:p>")
                .paragraph.children[0]
                .as<BookmarkRangeMarker>()
                ->id,
            INT64_MAX);
}

TEST(ParagraphReaderTest, RevisionWrappersAndFormatChanges) {
  // Three changes are set up: an insertion around two plain runs, a format change inside a run's
  // properties, and a deletion that holds a field beside its run.
  Read r(
      "<w:p><w:ins w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-15T10:30:00Z\"><w:r><w:t>ab</w:t></w:r>"
      "<w:r><w:t>cd</w:t></w:r></w:ins><w:r><w:rPr><w:b/><w:rPrChange w:id=\"6\" w:author=\"Bo\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>e</w:t></w:r><w:del w:id=\"7\"><w:r><w:delText>f</w:delText></w:r>"
      "<w:fldSimple w:instr=\" PAGE \"/></w:del></w:p>");
  const Paragraph& p = r.paragraph;
  const auto runs = p.runs();
  // The run inside the deletion is not counted, because that wrapper is kept whole instead of
  // being opened into its runs.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->revisionId, 5);
  EXPECT_EQ(runs[1]->revisionId, 5);
  EXPECT_EQ(runs[2]->extras->formatChangeRevisionId, 6);
  // The revisions stand in document order, and the deletion is listed although its content stays
  // raw. The insertion's content joins the text of its runs: "ab" and "cd" give "abcd".
  ASSERT_EQ(p.extras->revisions.size(), 3u);
  EXPECT_EQ(p.extras->revisions[0].type, RevisionType::insertion);
  EXPECT_EQ(p.extras->revisions[0].content, "abcd");
  EXPECT_EQ(p.extras->revisions[1].type, RevisionType::formatChange);
  EXPECT_EQ(p.extras->revisions[2].type, RevisionType::deletion);
  EXPECT_TRUE(p.extras->revisions[2].isMixedContentWrapper);
  ASSERT_EQ(p.children.size(), 4u);
  ASSERT_TRUE(p.children[3].as<RawElement>());  // the mixed wrapper is kept in its place
  EXPECT_EQ(p.children[3].as<RawElement>()->name, "del");
}

// A change holding markers among its runs gives the paragraph its runs,
// marked as without them, and the markers as its own children where they
// stand (one it cannot read kept as read); the paragraph as read writes its
// bytes, and written from the model, one wrapper holds the markers between
// its runs.
TEST(ParagraphReaderTest, MarkersInsideAChangeStandAmongItsRuns) {
  const std::string xml =
      "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"2\" w:author=\"e\" "
      "w:date=\"2020-02-08T05:05:00Z\"><w:proofErr w:type=\"spellStart\"/><w:r><w:t>Aaa</w:t></w:r>"
      "<w:proofErr w:type=\"spellEnd\"/><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:r><w:t>b</w:t></w:r>"
      "<w:commentRangeStart w:id=\"5\"/><w:proofErr/><w:r><w:t>c</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:ins></w:p>";
  const Read r(xml);
  const Paragraph& p = r.paragraph;
  using Kind = ParagraphChild::Kind;
  // The w:ins itself gives no child. Its three runs and six markers join the paragraph's list
  // directly after "Say ", making ten, and the w:proofErr without a type is the kept one.
  const std::vector<Kind> kinds = {Kind::run, Kind::proofError, Kind::run, Kind::proofError, Kind::bookmarkMarker,
                                   Kind::run, Kind::commentMarker, Kind::kept, Kind::run, Kind::bookmarkMarker};
  ASSERT_EQ(p.children.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(p.children[i].kind(), kinds[i]) << i;
  // Membership of the insertion is carried by the revision id on each run; this id is what lets
  // the writer put the runs back into one wrapper.
  for (std::size_t i : {2u, 5u, 8u}) EXPECT_EQ(p.children[i].asRun()->revisionId, 2) << i;
  EXPECT_EQ(p.children[4].as<BookmarkRangeMarker>()->name, "_GoBack");
  ASSERT_EQ(p.extras->revisions.size(), 1u);
  EXPECT_FALSE(p.extras->revisions[0].isMixedContentWrapper);
  EXPECT_EQ(p.extras->revisions[0].content, "Aaabc");
  EXPECT_EQ(p.toXML(), xml);
  Paragraph edited = p;
  // Clearing the source makes toXML build from the model; with it in place the call would return
  // the original bytes, as checked just above.
  edited.source = {};
  // The rebuilt wrapper reaches from the first run of the change to the last. Markers between them
  // stay inside, but the leading spellStart now stands before w:ins and the trailing bookmarkEnd
  // after it.
  EXPECT_EQ(edited.toXML(),
            "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
            "<w:ins w:id=\"2\" w:author=\"e\" w:date=\"2020-02-08T05:05:00Z\"><w:r><w:t>Aaa</w:t></w:r>"
            "<w:proofErr w:type=\"spellEnd\"/><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:r><w:t>b</w:t></w:r>"
            "<w:commentRangeStart w:id=\"5\"/><w:proofErr/><w:r><w:t>c</w:t></w:r></w:ins><w:bookmarkEnd w:id=\"0\"/></w:p>");
}

TEST(ParagraphReaderTest, FormatChangeOfTheParagraphCanBeRejected) {
  Read r(
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"center\"/><w:pPrChange w:id=\"9\" w:author=\"Ann\" "
      "w:date=\"2024-01-15T10:30:00Z\"><w:pPr><w:jc w:val=\"right\"/><w:ind w:left=\"720\"/></w:pPr>"
      "</w:pPrChange></w:pPr><w:r><w:t>x</w:t></w:r></w:p>");
  Paragraph& p = r.paragraph;
  ASSERT_FALSE(p.extras->revisions.empty());
  const Revision& change = p.extras->revisions[0];
  EXPECT_EQ(change.type, RevisionType::paragraphChange);
  EXPECT_EQ(change.id, 9);
  EXPECT_EQ(change.author, "Ann");
  EXPECT_EQ(change.previousFormatDescription, "alignment: right, indent-left: 720");
  EXPECT_EQ(p.extras->paragraphFormatChangeRevisionId, 9);
  ASSERT_TRUE(p.extras->previousProperties);
  EXPECT_EQ(p.extras->previousProperties->alignment, Alignment::right);
  // The change record lives in the extras fields and the revision list, and is not held a second
  // time among the raw children of the properties.
  EXPECT_TRUE(p.properties.extras->rawChildren.empty());
  EXPECT_EQ(p.semantic, SemanticAnnotation::heading(1));

  // Written from the model, the change record is the paragraph's own.
  Shared<Paragraph> held(p);
  Paragraph& edited = held.edit();
  edited.editRun(0)->text = "y";
  // The old properties are written in the model's own order, so w:ind comes before w:jc although
  // the source had them the other way round.
  EXPECT_EQ(edited.toXML(),
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"center\"/><w:pPrChange w:id=\"9\" "
            "w:author=\"Ann\" w:date=\"2024-01-15T10:30:00Z\"><w:pPr><w:ind w:left=\"720\"/><w:jc w:val=\"right\"/>"
            "</w:pPr></w:pPrChange></w:pPr><w:r><w:t>y</w:t></w:r></w:p>");

  // Rejecting restores the old formatting and drops the record.
  Shared<Paragraph> heldToReject(p);
  Paragraph& rejected = heldToReject.edit();
  // The old properties must be copied out before the reset on the next line destroys them. The id
  // and the revision entry go as well, so that no trace of the change stays in the model; entry 0
  // was checked above to be this change.
  rejected.properties = *rejected.extras.edit().previousProperties;
  rejected.extras.edit().previousProperties.reset();
  rejected.extras.edit().paragraphFormatChangeRevisionId.reset();
  rejected.extras.edit().revisions.erase(rejected.extras.edit().revisions.begin());
  EXPECT_EQ(rejected.toXML(),
            "<w:p><w:pPr><w:ind w:left=\"720\"/><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>");

  // A change without an old w:pPr had no formatting before.
  const Read bare("<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\"/></w:pPr></w:p>");
  // The optional is set and holds default properties. An unset one would compare unequal, so
  // "nothing before" is told apart from "no change recorded".
  EXPECT_EQ(bare.paragraph.extras->previousProperties, ParagraphProperties{});
  EXPECT_EQ(bare.paragraph.extras->revisions[0].previousFormatDescription, "no prior formatting");
  EXPECT_EQ(bare.paragraph.extras->revisions[0].author, "Unknown");
  EXPECT_EQ(bare.paragraph.extras->revisions[0].date, kReadingTime);
}

TEST(ParagraphReaderTest, AlternateContent) {
  const std::string block =
      "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>new</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>old</w:t></w:r><w:r><w:t>er</w:t></w:r></mc:Fallback></mc:AlternateContent>";
  Fixture f(block);
  const AlternateContent a = parseAlternateContent(*f.part, f.element(), kNoRelationships);
  EXPECT_EQ(a.rawXML, block);
  // The runs come from the Fallback branch alone: "old" and "er" are there, and the Choice
  // branch's "new" survives only within rawXML.
  ASSERT_EQ(a.fallbackRuns().size(), 2u);
  EXPECT_EQ(a.fallbackRuns()[0].text, "old");
  EXPECT_FALSE(a.fallbackRunsModified());

  Read r("<w:p><w:r><w:t>a</w:t></w:r>" + block + "</w:p>");
  ASSERT_EQ(r.paragraph.children.size(), 2u);
  // The block gives an equal value whether it is parsed alone or met as a child of a paragraph.
  EXPECT_EQ(*r.paragraph.children[1].as<AlternateContent>(), a);
}

// A read that holds its runs once shares a node between runs of equal bytes
// and value only; an edit of one copies it, so the others keep theirs.
TEST(ParagraphReaderTest, EqualRunsAreHeldOnceAndEditedApart) {
  // The context only points at this pool, so it has to outlive the parse below.
  SharedRuns runs;
  BlockReadContext context{kNoRelationships, kNoStyles, kNoNumbering, kReadingTime};
  context.runs = &runs;
  const Fixture fixture(
      "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r><w:ins w:id=\"1\" w:author=\"x\">"
      "<w:r><w:t>a</w:t></w:r></w:ins><w:r><w:t>a</w:t></w:r></w:p>");
  Paragraph paragraph = parseParagraph(*fixture.part, fixture.element(), context);
  ASSERT_EQ(paragraph.children.size(), 4u);
  // The handle is fetched afresh on each call and sameNode asks whether two handles share one
  // node, which equal text alone would not prove. std::get throws if the child is not a run.
  const auto node = [&paragraph](std::size_t i) { return std::get<Shared<tessaro::Run>>(paragraph.children[i].value); };
  EXPECT_TRUE(node(0).sameNode(node(3)));
  EXPECT_FALSE(node(0).sameNode(node(1)));
  // Child 2 has the same bytes as child 0, but it lies inside w:ins, so sharing the node would mix
  // an inserted run with a plain one.
  EXPECT_FALSE(node(0).sameNode(node(2))) << "a run of a tracked insertion is another value";
  paragraph.children[3].editRun()->text = "c";
  paragraph.source = {};
  EXPECT_EQ(paragraph.children[0].asRun()->text, "a");
  const std::string xml = paragraph.toXML();
  // The offset 5 is the length of "<w:p>", so the unedited first run must follow the opening tag
  // directly.
  EXPECT_EQ(xml.find("<w:r><w:t>a</w:t></w:r>"), 5u) << xml;
  EXPECT_NE(xml.find("<w:t>c</w:t>"), std::string::npos) << xml;
}

}  // namespace paragraph_reader_test
}  // namespace tessaro::reader
