#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/reader/RunReader.h"

namespace tessaro::reader {
namespace run_reader_test {

using readertest::Fixture;

const RelationshipsCollection kNoRelationships;

constexpr const char* kPicture =
    "<w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"200\"/><wp:docPr id=\"3\" name=\"P\"/>"
    "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill>"
    "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";

tessaro::Run read(const Fixture& f) { return parseRun(*f.part, f.element(), kNoRelationships); }

std::vector<std::string> heldNames(const tessaro::Run& run) {
  std::vector<std::string> names;
  if (run.rawElements) {
    for (const auto& e : *run.rawElements) names.push_back(e.name);
  }
  return names;
}

TEST(RunReaderTest, TextsHeldChildrenAndFormatting) {
  Fixture two("<w:r><w:rPr><w:b/></w:rPr><w:t>ab</w:t><w:t xml:space=\"preserve\"> </w:t><w:t>cd</w:t></w:r>");
  const tessaro::Run run = read(two);
  EXPECT_EQ(run.text, "ab cd");  // the whitespace-only text is kept by the parse
  EXPECT_TRUE(run.properties.bold);
  EXPECT_EQ(run.rawElements, std::nullopt);
  EXPECT_EQ(run.revisionId, std::nullopt);

  Fixture held("<w:r><w:tab/><w:br/><w:delText>x</w:delText><w:fldChar w:fldCharType=\"begin\"/></w:r>");
  const tessaro::Run h = read(held);
  EXPECT_EQ(h.text, "");
  EXPECT_EQ(heldNames(h), (std::vector<std::string>{"tab", "br", "delText", "fldChar"}));
  EXPECT_EQ((*h.rawElements)[2].xml, "<w:delText>x</w:delText>");

  Fixture forbidden("<w:r><w:t>a&#1;b&#x1F;c</w:t></w:r>");
  EXPECT_EQ(read(forbidden).text, "abc");
}

// A tab before the text stays before it, also once the run is changed.
TEST(RunReaderTest, ChildrenKeepTheirSourceOrder) {
  Fixture f("<w:r><w:tab/><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>");
  Shared<tessaro::Run> run(read(f));  // held as a paragraph holds it
  EXPECT_EQ(run->text, "onetwo");
  run.edit().properties.italic = true;
  EXPECT_EQ(run->toXML(), "<w:r><w:rPr><w:i/></w:rPr><w:tab/><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>");
  run.edit().text = "three";  // the text changed: all of it where the first text stood
  EXPECT_EQ(run->toXML(), "<w:r><w:rPr><w:i/></w:rPr><w:tab/><w:t>three</w:t><w:br/></w:r>");
  run.edit().rawElements->pop_back();  // the kept elements changed: the built run's order
  EXPECT_EQ(run->toXML(), "<w:r><w:rPr><w:i/></w:rPr><w:t>three</w:t><w:tab/></w:r>");
}

// The order is recorded only when it is not the built one (text or picture
// first, kept elements after it), and then with every piece.
TEST(RunReaderTest, ContentOrderIsRecordedOnlyWhenNotTheBuiltOne) {
  using Kind = RunContentPiece::Kind;
  struct Case {
    std::string children;
    std::optional<std::vector<RunContentPiece>> order;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"<w:t>a</w:t>", std::nullopt},
      {"<w:t>a</w:t><w:tab/><w:br/>", std::nullopt},
      {std::string(kPicture) + "<w:tab/>", std::nullopt},
      {"<w:br/>", std::vector<RunContentPiece>{{Kind::element, ""}}},
      {"<w:tab/><w:t>a</w:t>", std::vector<RunContentPiece>{{Kind::element, ""}, {Kind::text, "a"}}},
      {"<w:t>a</w:t><w:t>b</w:t>", std::vector<RunContentPiece>{{Kind::text, "a"}, {Kind::text, "b"}}},
      {"<w:t>a</w:t><w:tab/><w:br/><w:t/>",
       std::vector<RunContentPiece>{{Kind::text, "a"}, {Kind::element, ""}, {Kind::element, ""}, {Kind::text, ""}}},
      {"<w:t/><w:tab/><w:t>b</w:t>",
       std::vector<RunContentPiece>{{Kind::text, ""}, {Kind::element, ""}, {Kind::text, "b"}}},
      {std::string(kPicture) + "<w:t>c</w:t>",
       std::vector<RunContentPiece>{{Kind::drawing, ""}, {Kind::text, "c"}}},
      {std::string("<w:t>c</w:t><w:tab/>") + kPicture,
       std::vector<RunContentPiece>{{Kind::text, "c"}, {Kind::element, ""}, {Kind::drawing, ""}}},
  };
  for (const auto& c : cases) {
    Fixture f("<w:r>" + c.children + "</w:r>");
    EXPECT_EQ(read(f).extras->contentOrder, c.order) << c.children;
  }
}

TEST(RunReaderTest, UnchangedRunsGoBackAsRead) {
  const std::string source = "<w:r w:rsidR=\"00AB\"><w:rPr><w:b /></w:rPr><w:t>x</w:t></w:r>";
  Fixture f(source);
  const Shared<tessaro::Run> run(read(f));
  EXPECT_EQ(run->toXML(), source);
  Shared<tessaro::Run> edited = run;
  edited.edit().text = "y";
  EXPECT_EQ(edited->toXML(), "<w:r><w:rPr><w:b/></w:rPr><w:t>y</w:t></w:r>");
  EXPECT_EQ(run->toXML(), source);  // the node it was copied from is untouched
}

TEST(RunReaderTest, PicturesAndOtherDrawings) {
  Fixture picture(std::string("<w:r><w:lastRenderedPageBreak/>") + kPicture + "</w:r>");
  tessaro::Run run = read(picture);
  ASSERT_TRUE(run.drawing);
  EXPECT_EQ(run.drawing->imageId, "rId5");
  EXPECT_EQ(run.extras->semantic, SemanticAnnotation::unknownImage());
  EXPECT_EQ(heldNames(run), std::vector<std::string>{"lastRenderedPageBreak"});
  run.properties.bold = true;
  const std::string xml = run.toXML();
  EXPECT_LT(xml.find("<w:lastRenderedPageBreak/>"), xml.find("<w:drawing>"));  // order kept

  Fixture chart("<w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/><c:chart xmlns:c=\"urn:c\"/>"
                "</wp:inline></w:drawing></w:r>");
  const tessaro::Run c = read(chart);
  EXPECT_EQ(c.drawing, std::nullopt);
  EXPECT_EQ(c.extras->semantic, SemanticAnnotation::unknownImage());
  EXPECT_EQ(heldNames(c), std::vector<std::string>{"drawing"});
}

TEST(RunReaderTest, EquationsOnlyFromTheRunsOwnMath) {
  Fixture alone("<w:r><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></w:r>");
  const tessaro::Run a = read(alone);
  EXPECT_EQ(a.rawXML, std::string("<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>"));
  EXPECT_EQ(a.extras->semantic, SemanticAnnotation::ommlFormula());

  // Beside other content, the whole run is kept, so nothing is dropped.
  const std::string withText = "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></w:r>";
  Fixture beside(withText);
  const tessaro::Run b = read(beside);
  EXPECT_EQ(b.rawXML, withText);
  EXPECT_EQ(b.toXML(), withText);

  // Math inside a text box or alternate content stays in its container.
  const std::string deep =
      "<w:r><w:t>a</w:t><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p>"
      "<m:oMath/></w:p></w:txbxContent></w:drawing></mc:Choice></mc:AlternateContent></w:r>";
  Fixture boxed(deep);
  tessaro::Run d = read(boxed);
  EXPECT_EQ(d.rawXML, std::nullopt);
  EXPECT_EQ(d.extras->semantic, std::nullopt);
  EXPECT_EQ(d.text, "a");
  EXPECT_EQ(heldNames(d), std::vector<std::string>{"AlternateContent"});
  d.properties.bold = true;
  EXPECT_NE(d.toXML().find("<m:oMath/>"), std::string::npos);
}

TEST(RunReaderTest, SimpleFields) {
  Fixture f("<w:fldSimple w:instr=\" PAGE \" w:dirty=\"true\" w:fldLock=\"1\" w14:x=\"a&#1;\">"
            "<w:r><w:t>1</w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"b\"/></w:fldSimple>");
  const FieldSimple field = parseFieldSimple(*f.part, f.element(), kNoRelationships);
  EXPECT_EQ(field.instr, " PAGE ");
  EXPECT_EQ(field.rawAttributes, (std::map<std::string, std::string>{{"w14:x", "a"}}));
  ASSERT_EQ(field.runs.size(), 1u);
  EXPECT_EQ(field.runs[0].text, "1");
  // Unchanged, it goes back with the children the model does not hold.
  EXPECT_NE(field.toXML().find("<w:bookmarkStart"), std::string::npos);

  Fixture bare("<w:fldSimple/>");
  EXPECT_EQ(parseFieldSimple(*bare.part, bare.element(), kNoRelationships).instr, "");
}

TEST(RunReaderTest, FallbackRunsOfAlternateContent) {
  Fixture f("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>c</w:t></w:r></mc:Choice>"
            "<mc:Fallback><w:r><w:t>a</w:t></w:r><w:pict/><w:r><w:t>b</w:t></w:r></mc:Fallback>"
            "</mc:AlternateContent>");
  const std::vector<tessaro::Run> runs = readFallbackRuns(*f.part, f.element(), kNoRelationships);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text + runs[1].text, "ab");
}

// A text that stands in the part exactly as read is a view into it; one the
// parse changed (an entity, a dropped character, a line end, CDATA, a
// comment, several pieces) is a string of its own, and either reads the same.
// A run written with its carriage returns in text elements of their own reads back
// as the text it was written from.
TEST(RunReaderTest, WrittenCarriageReturnsReadBackAsTheRunsText) {
  for (const std::string text : {"new line\r\n", "tab\there\nnew line\r\nnext", "\r", "\r\rx", "x\r", " a\r b "}) {
    const std::string xml = tessaro::Run(text, RunProperties{}).toXML();
    EXPECT_EQ(read(Fixture(xml)).text, text) << xml;
  }
}

TEST(RunReaderTest, TextViewsThePartOnlyWhereItsBytesAreTheText) {
  struct Case {
    std::string xml;
    std::string text;
    bool view;
  };
  const std::vector<Case> cases = {
      {"<w:r><w:t>plain words</w:t></w:r>", "plain words", true},
      {"<w:r><w:t xml:space=\"preserve\"> two  spaces </w:t></w:r>", " two  spaces ", true},
      {"<w:r><w:rPr><w:b/></w:rPr><w:tab/><w:t>after a tab</w:t ></w:r>", "after a tab", true},
      {"<w:r><w:t>a &amp; b</w:t></w:r>", "a & b", false},
      {"<w:r><w:t>a&#1;b</w:t></w:r>", "ab", false},
      {"<w:r><w:t>line\r\nend</w:t></w:r>", "line\nend", false},
      {"<w:r><w:t><![CDATA[x<y]]></w:t></w:r>", "x<y", false},
      {"<w:r><w:t>ab<!--c--></w:t></w:r>", "ab", false},
      {"<w:r><w:t>ab</w:t><w:t>cd</w:t></w:r>", "abcd", false},
      {"<w:r><w:t/></w:r>", "", false},
  };
  for (const auto& c : cases) {
    const tessaro::Run run = read(Fixture(c.xml));  // the part is gone: the view keeps its bytes alive
    EXPECT_EQ(run.text, c.text) << c.xml;
    EXPECT_EQ(run.text.viewsPart(), c.view) << c.xml;
  }
}

// Changing a viewed text changes that run alone, and a copy of it outlives
// the part it was read from.
TEST(RunReaderTest, ViewedTextChangesAndCopiesOnItsOwn) {
  std::optional<Fixture> f(std::in_place, "<w:r><w:t>shared words</w:t></w:r>");
  const tessaro::Run read1 = read(*f);
  tessaro::Run changed = read1;
  f.reset();
  changed.text.insert(0, "new ");
  changed.text += "!";
  EXPECT_EQ(changed.text, "new shared words!");
  EXPECT_FALSE(changed.text.viewsPart());
  EXPECT_EQ(read1.text, "shared words");
  EXPECT_TRUE(read1.text.viewsPart());
  EXPECT_NE(read1, changed);
  changed.text = "shared words";
  EXPECT_EQ(read1, changed);  // equal by content, wherever it is held

  // Each change of a viewed text, made on a copy of the read run.
  struct Change {
    void (*apply)(RunText&);
    std::string text;
  };
  const std::vector<Change> changes = {
      {[](RunText& t) { t.erase(0, 7); }, "words"},
      {[](RunText& t) { t.resize(6); }, "shared"},
      {[](RunText& t) { t.insert(6, ","); }, "shared, words"},
      {[](RunText& t) { t += std::string_view(); }, "shared words"},
      {[](RunText& t) { t.clear(); }, ""},
      {[](RunText& t) { t = t.substr(7); }, "words"},
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    tessaro::Run copy = read1;
    changes[i].apply(copy.text);
    EXPECT_EQ(copy.text, changes[i].text) << i;
    EXPECT_EQ(read1.text, "shared words") << i;
  }
}

}  // namespace run_reader_test
}  // namespace tessaro::reader
