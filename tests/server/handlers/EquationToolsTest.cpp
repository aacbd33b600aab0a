/*
 * Checks the equation tools (insert, list, get, update and delete) by calling them with JSON and
 * comparing replies, stored XML and saved files. One part uses small in-memory sessions, where
 * body positions and XML are known exactly. Another measures how deep an equation may nest and
 * still be reopened. The last part opens corpus files, edits some of their equations and checks
 * that the others are saved byte for byte as read. Equations are numbered in document order over
 * the body, so an insertion or deletion shifts the numbers after it, and the order of calls in a
 * test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/handlers/SessionChecks.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace equation_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// The namespace declaration as it stands on the root of an equation made by the tools. It is part
// of the stored XML, so it counts in raw_xml_length and belongs in expected strings.
constexpr const char* kMathNamespace = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// A run component nested `depth` levels deep through fraction numerators.
std::string nestedTree(int depth) {
  // The run is itself the first level, so the loop adds depth - 1 fractions: nestedTree(1) is the
  // bare run and nestedTree(3) is a run inside two fractions. The denominators are present but
  // empty, which the tool accepts; leaving them out would be refused.
  std::string json = R"({"type":"run","text":"x"})";
  for (int i = 1; i < depth; ++i) json = R"({"type":"fraction","numerator":[)" + json + R"(],"denominator":[]})";
  return json;
}

// The XML of the first child of a paragraph the equation tools made: the
// equation kept as read (as a reopening keeps it).
std::string equationXMLOf(const Paragraph& paragraph) {
  // An empty paragraph makes at() throw. A first child of another kind gives the placeholder text,
  // so a comparison fails with a readable message instead of following a null pointer.
  const RawElement* kept = paragraph.children.at(0).as<RawElement>();
  return kept ? kept->xml : std::string("(not a kept equation)");
}

// Each test starts with a session "e" whose body is the one paragraph "Before"; tests that need
// another layout open a further session under their own id.
struct EquationToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { open("e", {"Before"}); }
  void open(const std::string& id, const std::vector<std::string>& paragraphs, WordDocument document = {}) {
    testing::openSession(h, id, std::move(document), paragraphs);
  }
  const WordDocument& doc(const std::string& id = "e") { return h.server.sessions().find(id)->document; }
  std::string documentXML() { return DocxWriter::documentXML(doc()); }
  // The index counts body children, tables included, and must name a paragraph, because the result
  // of asParagraph is dereferenced. Only the first child of that paragraph is looked at, so this
  // suits a display equation in its own paragraph, not the inline one that follows the text
  // "Before".
  std::string equationXML(std::size_t bodyIndex) {
    return equationXMLOf(*doc().body.children.get()[bodyIndex].asParagraph());
  }
  // A failure leaves the stored document as it was and not dirty.
  std::string refused(const std::string& tool, const std::string& json) {
    // Watches session "e" whatever id the JSON holds, so the arguments passed here should name "e"
    // too.
    return testing::refusedUnchanged(h, "e", tool, json);
  }
  // Leaves two equations whose numbers run against the order of insertion. The display one is
  // added first, without an anchor, and lands at the end as body child 1; the inline one then
  // joins paragraph 0. In document order the inline one is [0] and the display one [1], which the
  // tests using this helper rely on.
  void insertDisplayAndInline() {
    EXPECT_EQ(h.ok("insert_equation", R"({"doc_id":"e","latex":"\\frac{a}{b}"})"),
              "Inserted equation (display mode: true, at index 1)");
    EXPECT_EQ(h.ok("insert_equation",
                   R"({"doc_id":"e","components":{"type":"run","text":"x<y"},"display_mode":false,"paragraph_index":0})"),
              "Inserted equation (display mode: false, at index 0)");
  }
};

TEST_F(EquationToolsTest, InsertedEquationsAreListedAndDescribed) {
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"), "No equations found in document 'e'.");
  insertDisplayAndInline();
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"),
            "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n");
  // The length is that of the stored XML, with namespace and escaping: 9 characters for the
  // opening tag up to the attribute, 68 for the declaration and 39 for the rest, where "<" is
  // stored as the four characters of its entity, make 116.
  EXPECT_EQ(h.ok("get_equation", R"({"doc_id":"e","index":0})"),
            "Equation [0]:\n  paragraph_index: 0\n  display_mode: false\n  components: [MathRun]\n  raw_xml_length: 116");
  // The components list names the outermost components only: the runs a and b inside the fraction
  // do not appear. The expected length is summed from the pieces of the XML so that it can be
  // followed.
  EXPECT_EQ(h.ok("get_equation", R"({"doc_id":"e","index":1})"),
            "Equation [1]:\n  paragraph_index: 1\n  display_mode: true\n  components: [MathFraction]\n  raw_xml_length: " +
                std::to_string(std::string("<m:oMathPara ").size() + std::string(kMathNamespace).size() +
                               std::string("><m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num><m:den><m:r><m:t>b"
                                           "</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara>")
                                   .size()));
  // The inline one joins the paragraph's runs; the display one is a centred
  // paragraph of its own; the text of the run is escaped once.
  const std::string xml = documentXML();
  EXPECT_NE(xml.find(std::string("<w:t>Before</w:t></w:r><m:oMath ") + kMathNamespace +
                     "><m:r><m:t>x&lt;y</m:t></m:r></m:oMath></w:p>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(std::string("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><m:oMathPara ") + kMathNamespace +
                     "><m:oMath><m:f>"),
            std::string::npos)
      << xml;
  // Inserting equations, display or inline, marks the main part as changed and no other.
  EXPECT_EQ(doc().modifiedParts, std::set<std::string>{"word/document.xml"});
}

// Many cases hold more than one mistake, and the reply shows which check comes first. A bad
// component type is reported ahead of a bad display_mode, so the tree is converted before the mode
// is looked at. A missing denominator is reported ahead of the faulty run in the numerator, so a
// fraction's fields are looked for before its children are converted. For a radical the degree is
// converted before the radicand, and an nary's "sub" before its missing base is noticed.
TEST_F(EquationToolsTest, RefusedInsertionsAnswerTheirTextAndChangeNothing) {
  // The body now has two children but one paragraph. Inline insertion counts paragraphs alone,
  // which is why paragraph_index 1 is out of range in the inline case below. The table has a
  // single cell, so row 1 is out of range as well.
  h.ok("insert_table", R"({"doc_id":"e","rows":1,"cols":1})");  // a table to aim at; ignored when absent
  // Presence and kind are told apart: a null "components" still counts as given and clashes with
  // "latex", while a "latex" of 5 counts as not given. The operator U+03A3 is the Greek capital
  // letter, not the summation sign U+2211 it resembles, so it is refused. The last two cases go
  // past the limit of 256 component levels, which belongs to the conversion and is separate from
  // the limit on document depth tested at the end.
  const struct {
    std::string args;
    std::string reply;
  } cases[] = {
      {R"({"doc_id":"e","latex":"\\foo"})",
       "Error: insert_equation: unrecognized LaTeX token '\\foo'. Use `components:` argument for full "
       "MathComponent control."},
      {R"({"doc_id":"e","latex":"   "})", "Error: insert_equation: empty LaTeX input."},
      {R"({"doc_id":"e","latex":5})",
       "Error: insert_equation: either 'components' (JSON tree) or 'latex' (LaTeX subset) argument required"},
      {R"({"doc_id":"e","components":null,"latex":"x"})",
       "Error: insert_equation: pass either 'components' (JSON tree) OR 'latex' (LaTeX subset), not both"},
      {R"({"doc_id":"e","components":{"type":"Run","text":"x"}})",
       "Error: insert_equation: unknown math component type 'Run'. Supported: run, fraction, radical, "
       "subSuperScript, nary."},
      {R"({"doc_id":"e","components":[{"type":"run","text":"x"}]})",
       "Error: insert_equation: invalid components structure: expected object, got non-object value"},
      {R"({"doc_id":"e","components":{"type":"fraction","numerator":[1],"denominator":[]}})",
       "Error: insert_equation: invalid components structure: expected object, got non-object value"},
      {R"({"doc_id":"e","components":{"type":3}})",
       "Error: insert_equation: invalid components structure: missing 'type' discriminator"},
      {R"({"doc_id":"e","components":{"type":"run","text":5}})",
       "Error: insert_equation: math component 'run' missing required field 'text'"},
      {R"({"doc_id":"e","components":{"type":"fraction","numerator":[{"type":"run"}]}})",
       "Error: insert_equation: math component 'fraction' missing required field 'denominator'"},
      {R"({"doc_id":"e","components":{"type":"nary","op":"\u03a3","base":[]}})",
       "Error: insert_equation: math component 'nary' missing required field 'op (one of: \u2211, \u222B, \u220F, "
       "\u222C, \u222E, \u22C3, \u22C2)'"},
      {R"({"doc_id":"e","components":{"type":"nary","op":"\u2211","sub":[5]}})",
       "Error: insert_equation: invalid components structure: expected object, got non-object value"},
      {R"({"doc_id":"e","components":{"type":"radical","radicand":[{"type":"run"}],"degree":[{"type":"box"}]}})",
       "Error: insert_equation: unknown math component type 'box'. Supported: run, fraction, radical, "
       "subSuperScript, nary."},
      {R"({"doc_id":"e","components":{"type":"Run"},"display_mode":"false"})",
       "Error: insert_equation: unknown math component type 'Run'. Supported: run, fraction, radical, "
       "subSuperScript, nary."},
      {R"({"doc_id":"e","latex":"x","display_mode":"false"})",
       "Error: insert_equation: display_mode must be a boolean true/false, not a string or other JSON type"},
      {R"({"doc_id":"e","latex":"x","paragraph_index":0,"text_instance":0})",
       "Error: insert_equation: text_instance must be \u2265 1, got 0."},
      {R"({"doc_id":"e","latex":"x","display_mode":false,"paragraph_index":0,"text_instance":-2})",
       "Error: insert_equation: text_instance must be \u2265 1, got -2."},
      {R"({"doc_id":"e","latex":"x","paragraph_index":0,"after_text":"B"})",
       "Error: insert_equation: received conflicting anchors: after_text + paragraph_index. Specify exactly one."},
      {R"({"doc_id":"e","latex":"x","paragraph_index":3})", "Error: insert_equation: paragraph_index 3 out of range"},
      {R"({"doc_id":"e","latex":"x","paragraph_index":-1})", "Error: insert_equation: paragraph_index -1 out of range"},
      {R"({"doc_id":"e","latex":"x","into_table_cell":{"table_index":0,"row":0,"col":"0"}})",
       "Error: insert_equation: into_table_cell requires all three fields (table_index, row, col); got partial dict"},
      {R"({"doc_id":"e","latex":"x","into_table_cell":{"table_index":0,"row":1,"col":0}})",
       "Error: insert_equation: table[0] cell (row: 1, col: 0) out of range"},
      {R"({"doc_id":"e","latex":"x","after_text":"Nowhere"})",
       "Error: insert_equation: text 'Nowhere' not found (instance 1)"},
      {R"({"doc_id":"e","latex":"x","display_mode":false,"paragraph_index":0,"after_text":"B"})",
       "Error: insert_equation: anchor parameters (after_text / before_text / after_image_id / into_table_cell) "
       "only supported when display_mode=true (inline equations append to an existing paragraph; use "
       "paragraph_index instead)"},
      {R"({"doc_id":"e","latex":"x","display_mode":false})",
       "Error: insert_equation: inline mode (display_mode=false) requires paragraph_index anchor (inline "
       "equations append OMML run to existing paragraph)"},
      {R"({"doc_id":"e","latex":"x","display_mode":false,"paragraph_index":1})",
       "Error: insert_equation: paragraph_index 1 out of range"},
      {R"({"doc_id":"e","components":)" + nestedTree(257) + "}",
       "Error: insert_equation: invalid components structure: components nest deeper than 256 levels"},
      {R"({"doc_id":"e","components":)" + nestedTree(300) + "}",
       "Error: insert_equation: invalid components structure: components nest deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    // The trace is cut because the nested trees run to thousands of characters.
    SCOPED_TRACE(c.args.substr(0, 200));
    EXPECT_EQ(refused("insert_equation", c.args), c.reply);
  }
  // Unbalanced LaTeX is malformed, worded with the parser's detail.
  const std::string unbalanced = refused("insert_equation", R"({"doc_id":"e","latex":"\\frac{a"})");
  // rfind with position 0 can match at the very start only, so this asks whether the reply begins
  // with the text. The parser's own detail in the middle is left open.
  EXPECT_EQ(unbalanced.rfind("Error: insert_equation: malformed LaTeX: ", 0), 0u) << unbalanced;
  EXPECT_NE(unbalanced.find(". Use `components:` for complex expressions."), std::string::npos) << unbalanced;

  // The deepest tree that converts is still far too deep for a document.
  EXPECT_EQ(refused("insert_equation", R"({"doc_id":"e","components":)" + nestedTree(256) + "}"),
            "Error: Invalid format: The equation would put an element 517 levels deep in the document; a document "
            "nested deeper than 256 levels cannot be opened again.");
}

// A \frac nested `depth` times in the numerator, its backslash escaped for JSON.
std::string nestedFraction(int depth) {
  // Starts from the bare "x" and wraps it once per level, so nestedFraction(1) is one \frac with x
  // over y. It makes as many fractions as its argument, one more than nestedTree does:
  // nestedFraction(124) is as deep as nestedTree(125). The denominators hold y, which leaves a
  // single x in each equation to count.
  std::string latex = "x";
  for (int i = 0; i < depth; ++i) latex = "\\\\frac{" + latex + "}{y}";
  return latex;
}

// The reply expected when the deepest element of an equation would stand at the given level,
// counted from w:document as level 1.
std::string tooDeep(int depth) {
  return "Error: Invalid format: The equation would put an element " + std::to_string(depth) +
         " levels deep in the document; a document nested deeper than 256 levels cannot be opened again.";
}

// The reader refuses a part nested deeper than 256 elements: an equation
// that would reach deeper where it lands (w:document, w:body, w:p and the
// math: two levels a fraction) is refused at the call, one that just fits
// is saved and opened again.
TEST(EquationDepthTest, EquationsNestOnlyAsDeepAsASavedDocumentIsOpened) {
  testing::LibraryHarness h;
  TempDir dir;
  const std::string path = dir.file("deep.docx");
  // The session holds the paragraph "Lead" and then a table with one cell, which gives three
  // places of different depth: a paragraph of its own, an existing paragraph and a cell.
  h.ok("create_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
  h.ok("insert_paragraph", R"({"doc_id":"m","text":"Lead"})");
  h.ok("insert_table", R"({"doc_id":"m","rows":1,"cols":1})");
  // Starts with a comma because it is appended to an argument list that already holds the
  // components.
  const std::string intoCell = R"(,"into_table_cell":{"table_index":0,"row":0,"col":0})";
  // A display equation has five levels above its content: w:document, w:body, w:p, m:oMathPara and
  // m:oMath. Each fraction adds m:f and m:num, and the run adds m:r and m:t. So nestedTree(125),
  // with 124 fractions, gives 5 + 248 + 2 = 255. Inline there is no m:oMathPara, and
  // nestedTree(126) gives 4 + 250 + 2 = 256. A cell adds w:tbl, w:tr and w:tc, and nestedTree(124)
  // gives 8 + 246 + 2 = 256.
  const struct {
    std::string args;
    int depth;  // of the deepest element, m:t
  } fitting[] = {
      {R"("components":)" + nestedTree(125), 255},
      {R"("latex":")" + nestedFraction(124) + "\"", 255},
      {R"("components":)" + nestedTree(126) + R"(,"display_mode":false,"paragraph_index":0)", 256},
      {R"("components":)" + nestedTree(124) + intoCell, 256},
  };
  // Mostly one fraction more than fits in the same place, so the depth goes up by two: 255 becomes
  // 257 and 256 becomes 258. The update shows that the mode counts too: the tree that fits inline
  // at 256 is refused at 257 once display_mode puts an m:oMathPara around it.
  const struct {
    std::string tool, args;
    int depth;
  } refusals[] = {
      {"insert_equation", R"("components":)" + nestedTree(126), 257},
      {"insert_equation", R"("latex":")" + nestedFraction(125) + "\"", 257},
      {"insert_equation", R"("latex":")" + nestedFraction(150) + "\"", 307},
      {"insert_equation", R"("components":)" + nestedTree(127) + R"(,"display_mode":false,"paragraph_index":0)", 258},
      {"insert_equation", R"("components":)" + nestedTree(125) + intoCell, 258},
      {"update_equation", R"("index":0,"components":)" + nestedTree(126) + R"(,"display_mode":true)", 257},
  };
  // These insertions must come first: the update among the refusals needs an equation [0], which
  // is the inline one in "Lead", the first paragraph of the body.
  for (const auto& c : fitting) {
    SCOPED_TRACE(c.depth);
    h.ok("insert_equation", R"({"doc_id":"m",)" + c.args + "}");
  }
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args.substr(0, 120));
    // Compares the whole reply, so the depth the tool computes must be exact and not merely over
    // the limit.
    EXPECT_EQ(testing::refusedUnchanged(h, "m", c.tool, R"({"doc_id":"m",)" + c.args + "}"), tooDeep(c.depth));
  }
  // The inline equation at its limit, rewritten as deep as it may be.
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"m","index":0,"components":)" + nestedTree(126) + "}"),
            "Updated equation [0].");

  // The session is closed and the file opened under another id, so what follows is read from the
  // package and not from the session that wrote it.
  h.ok("save_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
  h.ok("close_document", R"({"doc_id":"m"})");
  EXPECT_EQ(h.ok("open_document", R"({"doc_id":"again","path":)" + testing::quoted(path) + "}").rfind("Opened", 0),
            0u);
  // Each of the four equations ends in its one "x".
  const std::string xml = DocxWriter::documentXML(h.doc("again"));
  std::size_t count = 0;
  // Counts in the XML of the whole document, so the equation in the table cell is included, though
  // list_equations would not show it.
  for (std::size_t at = xml.find("<m:t>x</m:t>"); at != std::string::npos; at = xml.find("<m:t>x</m:t>", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 4u);
}

TEST_F(EquationToolsTest, DisplayEquationsGoWhereTheirAnchorSays) {
  open("t", {"Lead"});
  // Index 0 puts the table in front of "Lead", so body positions and paragraph positions differ by
  // one from here on.
  h.ok("insert_table", R"({"doc_id":"t","rows":1,"cols":1,"index":0})");
  h.ok("insert_paragraph", R"({"doc_id":"t","text":"Tail"})");
  // Body: table, "Lead", "Tail".
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"({"doc_id":"t","latex":"a","paragraph_index":"1"})", "Inserted equation (display mode: true, at index 3)"},
      {R"({"doc_id":"t","latex":"b","before_text":"Tail"})",
       "Inserted equation (display mode: true, before text 'Tail' (instance 1))"},
      {R"({"doc_id":"t","latex":"c","into_table_cell":{"table_index":0,"row":0,"col":0,"extra":1}})",
       "Inserted equation (display mode: true, into table[0] cell (row: 0, col: 0))"},
      {R"({"doc_id":"t","latex":"d","display_mode":false,"paragraph_index":0})",
       "Inserted equation (display mode: false, at index 0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ok("insert_equation", c.args), c.reply);
  // The cell's equation is not listed; the inline one went to "Lead", the
  // first paragraph, which is body child 1.
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"t"})"),
            "Equations in 't' (3 total):\n  [0] inline at paragraph 1, run 1\n  [1] display at paragraph 2, run 0\n"
            "  [2] display at paragraph 4, run 0\n");
}

TEST_F(EquationToolsTest, UpdatesRewriteTheMathAndRefuseTreesThatDoNotConvert) {
  insertDisplayAndInline();
  // Kept to show after the refusals that the display equation still has the same XML.
  const std::string before = equationXML(1);
  // The index is checked before the tree: -1 with an unknown type is answered as an invalid index.
  // A string index counts as missing, and so do absent components, while null components are given
  // but of the wrong kind.
  const struct {
    const char* args;
    const char* reply;
  } refusals[] = {
      {R"({"doc_id":"e","index":1,"components":{"type":"Run","text":"x"}})",
       "Error: update_equation: unknown math component type 'Run'. Supported: run, fraction, radical, "
       "subSuperScript, nary."},
      {R"({"doc_id":"e","index":1,"components":null})",
       "Error: update_equation: invalid components structure: expected object, got non-object value"},
      {R"({"doc_id":"e","index":1,"components":{"type":"fraction","numerator":[]}})",
       "Error: update_equation: math component 'fraction' missing required field 'denominator'"},
      {R"({"doc_id":"e","index":2,"components":{"type":"run","text":"x"}})", "Error: Invalid index: 2"},
      {R"({"doc_id":"e","index":-1,"components":{"type":"Run"}})", "Error: Invalid index: -1"},
      {R"({"doc_id":"e","index":0})", "Error: Missing required parameter: components"},
      {R"({"doc_id":"e","index":"0","components":{}})", "Error: Missing required parameter: index"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(refused("update_equation", c.args), c.reply);
  }
  EXPECT_EQ(equationXML(1), before);

  // Without display_mode (or with one of another kind) the mode stays.
  EXPECT_EQ(h.ok("update_equation",
                 R"({"doc_id":"e","index":1,"display_mode":"false","components":{"type":"nary","op":"∑","base":[{"type":"run","text":"x"}]}})"),
            "Updated equation [1].");
  const std::string display = equationXML(1);
  // The root is still m:oMathPara, so the equation was rewritten as a display one around the new
  // nary.
  EXPECT_EQ(display.rfind(std::string("<m:oMathPara ") + kMathNamespace + "><m:oMath><m:nary>", 0), 0u) << display;
  EXPECT_EQ(h.ok("update_equation",
                 R"({"doc_id":"e","index":1,"display_mode":false,"components":{"type":"run","text":"y","style":"b"}})"),
            "Updated equation [1].");
  // A boolean false does change the mode: the m:oMathPara is gone and m:oMath is the root. The
  // style "b" of the run becomes an m:sty property, written before the text.
  EXPECT_EQ(equationXML(1),
            std::string("<m:oMath ") + kMathNamespace +
                "><m:r><m:rPr><m:sty m:val=\"b\"/></m:rPr><m:t>y</m:t></m:r></m:oMath>");
  // Changing the mode does not move the equation: it is now inline but still alone in paragraph 1.
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"),
            "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] inline at paragraph 1, run 0\n");
}

TEST_F(EquationToolsTest, DeletingTakesAnEmptiedParagraphWithIt) {
  insertDisplayAndInline();
  // A third equation, appended as body child 2, shows the renumbering: once [1] is deleted it is
  // listed as [1] at paragraph 1.
  h.ok("insert_equation", R"({"doc_id":"e","latex":"z"})");
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"e","index":1})"), "Deleted equation [1].");
  ASSERT_EQ(doc().body.children.size(), 2u);  // "Before" and the last display equation
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"),
            "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n");
  // The inline one leaves its paragraph and its text.
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"e","index":0})"), "Deleted equation [0].");
  ASSERT_EQ(doc().body.children.size(), 2u);
  EXPECT_EQ(doc().body.children.get()[0].asParagraph()->getText(), "Before");
  // One equation is left after the two deletions, so index 1 no longer exists.
  EXPECT_EQ(refused("delete_equation", R"({"doc_id":"e","index":1})"), "Error: Invalid index: 1");
  // The largest 64-bit integer must come back unchanged in the reply; narrowing it on the way
  // would show another number or could hit a real index.
  EXPECT_EQ(refused("get_equation", R"({"doc_id":"e","index":9223372036854775807})"),
            "Error: Invalid index: 9223372036854775807");
}

// The paragraph an equation's deletion takes goes with the changes recorded
// there: a tracked change of its alignment stayed listed (at the index of
// the next paragraph), while the saved file held none.
TEST_F(EquationToolsTest, DeletingForgetsTheChangesOfTheParagraphItTakes) {
  insertDisplayAndInline();
  h.ok("enable_track_changes", R"({"doc_id":"e","author":"A"})");
  // Paragraph 1 is formatted first and gets revision 1, paragraph 0 then gets revision 2. The
  // listing goes by place in the document, so [2] comes first. The change that belongs to the
  // paragraph about to be removed is therefore revision 1.
  h.ok("set_paragraph_format", R"({"doc_id":"e","paragraph_index":1,"alignment":"right","as_revision":true})");
  h.ok("set_paragraph_format", R"({"doc_id":"e","paragraph_index":0,"alignment":"right","as_revision":true})");
  ASSERT_EQ(h.ok("get_revisions", R"({"doc_id":"e"})"),
            "Revisions in document (2):\n[2] PPRCHANGE by A at paragraph 0\n[1] PPRCHANGE by A at paragraph 1\n");
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"e","index":1})"), "Deleted equation [1].");
  // The deletion drops revision 1 with its paragraph and adds no revision of its own, although
  // tracking is on.
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"e"})"), "Revisions in document (1):\n[2] PPRCHANGE by A at paragraph 0\n");
  EXPECT_EQ(testing::savedPart(doc(), "word/document.xml")->find("w:pPrChange w:id=\"1\""), std::string::npos);
}

// An emptied paragraph that ends a section stays, so the section does too.
TEST_F(EquationToolsTest, DeletingKeepsAParagraphThatEndsASection) {
  // The paragraph has no content except its section break, so the inline equation becomes its sole
  // content and deleting it empties the paragraph. Without the break, the paragraph would go too.
  WordDocument document;
  Paragraph ending;
  ending.properties.sectionBreak = SectionBreakType::continuous;
  document.appendParagraph(std::move(ending));
  open("s", {}, std::move(document));
  h.ok("insert_equation", R"({"doc_id":"s","latex":"x","display_mode":false,"paragraph_index":0})");
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"s","index":0})"), "Deleted equation [0].");
  ASSERT_EQ(doc("s").body.children.size(), 1u);
  EXPECT_EQ(doc("s").body.children.get()[0].asParagraph()->properties.sectionBreak, SectionBreakType::continuous);
}

TEST_F(EquationToolsTest, EquationsSaveReopenAndConvert) {
  insertDisplayAndInline();
  // An empty degree stands for a plain square root, so this is e raised to the root of 2. With
  // "sup" given and "sub" absent it is written as m:sSup, which is looked for below.
  h.ok("insert_equation",
       R"({"doc_id":"e","components":{"type":"subSuperScript","base":[{"type":"run","text":"e"}],"sup":[{"type":"radical","radicand":[{"type":"run","text":"2"}],"degree":[]}]}})");
  TempDir dir;
  const std::string path = dir.file("math.docx");
  // Writes and reads through the library directly, without the save and open tools, so the check
  // rests on the writer and the reader alone.
  DocxWriter::write(doc(), path);
  WordDocument read = DocxReader::read(path);
  const std::string xml = DocxWriter::documentXML(read);
  EXPECT_NE(xml.find("<m:oMathPara"), std::string::npos);
  EXPECT_NE(xml.find("<m:t>x&lt;y</m:t>"), std::string::npos);
  EXPECT_NE(xml.find("<m:sSup>"), std::string::npos);
  read.close();
  const auto soffice = officetest::office();
  // The skip leaves the test here, after the checks on the saved XML have already run; without
  // LibreOffice just the conversion goes unchecked.
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  officetest::expectConvertToPDF(*soffice, {path}, dir.path);
}

// --- Equations of files ---

// The Office Math elements standing in a main part, each whole as stored:
// an m:oMathPara with what it holds, or an m:oMath of its own.
std::vector<std::string> mathElements(const std::string& xml) {
  std::vector<std::string> found;
  // The search text is a prefix of both element names, and the position moves past each element
  // found. An m:oMath inside an m:oMathPara is therefore not returned a second time.
  for (std::size_t at = xml.find("<m:oMath"); at != std::string::npos; at = xml.find("<m:oMath", at)) {
    // The prefix has 12 characters, so the character after it tells m:oMathPara from
    // m:oMathParaPr, whose name goes on with a P.
    const bool paragraph = xml.compare(at, 12, "<m:oMathPara") == 0 && xml[at + 12] != 'P';
    const std::string end = paragraph ? "</m:oMathPara>" : "</m:oMath>";
    const std::size_t stop = xml.find(end, at);
    // An element without its end tag ends the search, and what was found so far is returned.
    if (stop == std::string::npos) break;
    found.push_back(xml.substr(at, stop + end.size() - at));
    at = stop + end.size();
  }
  return found;
}

// Reads the main part straight from the zip file, with no reader in between, so comparisons see
// the bytes as stored. A package without that entry gives an empty string.
std::string mainPart(const std::string& path) {
  return ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml").value_or("");
}

// The parts of `saved` whose schema errors `source` did not have.
void expectNoNewSchemaErrors(const std::string& source, const std::string& saved, const TempDir& dir) {
  // Without the validator the check prints a warning and returns, so the test calling it goes on
  // and can still pass.
  if (const auto missing = velnor::testing::validatorMissing()) {
    std::cerr << "Warning: schema check skipped: " << *missing << "\n";
    return;
  }
  const auto verdicts = velnor::testing::validatePackages({source, saved}, dir.path);
  // The source is validated as well, and errors it already had do not count: corpus files may
  // break the schema on their own account. One failure is added for each part that got worse, with
  // its first message.
  for (const auto& regression : velnor::testing::regressions(verdicts.at(source), verdicts.at(saved))) {
    ADD_FAILURE() << saved << " " << regression.part << ": "
                  << (regression.messages.empty() ? "" : regression.messages.front());
  }
}

// Sessions opened from copies of corpus files. The copies and the files saved by a test share one
// temporary folder.
struct EquationFileTest : ::testing::Test {
  testing::LibraryHarness h;
  TempDir dir;

  void SetUp() override { VELNOR_REQUIRE_CORPUS("public"); }
  // A copy of the corpus file opened as `id`; its path.
  std::string open(const std::string& id, const std::string& file) {
    // Works on a copy, and the returned path lets a test compare a later save with the file as it
    // was opened. For this the save has to go to another name.
    const std::string path = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / file, dir.path);
    h.ok("open_document", R"({"doc_id":")" + id + R"(","path":)" + testing::quoted(path) + "}");
    return path;
  }
  std::string save(const std::string& id, const std::string& name) {
    const std::string path = dir.file(name);
    h.ok("save_document", R"({"doc_id":")" + id + R"(","path":)" + testing::quoted(path) + "}");
    return path;
  }
  std::string list(const std::string& id) { return h.ok("list_equations", R"({"doc_id":")" + id + R"("})"); }
  // The index is the one list shows at that moment; after an insertion or deletion an equation may
  // have another.
  std::string get(const std::string& id, int index) {
    return h.ok("get_equation", R"({"doc_id":")" + id + R"(","index":)" + std::to_string(index) + "}");
  }
};

// Equations as Word and other writers store them, m:oMath and m:oMathPara
// elements of a paragraph, are the equation tools' equations, numbered
// among the paragraph's runs as an inserted one is.
TEST_F(EquationFileTest, EquationsOfWordFilesAreListedAndDescribed) {
  // Each case gives the full listing and the description of one equation in it. The run number
  // counts the runs in front of the equation in its paragraph, and display or inline comes from
  // how the math is stored: the last equation of the second file is display although it stands at
  // run 2.
  const struct {
    std::string file, listing;
    int index;
    std::string description;
  } cases[] = {
      // Two inline equations among text and links, then three display ones,
      // each with its m:oMathParaPr.
      {"pandoc__equations.docx",
       "Equations in 'f' (5 total):\n  [0] inline at paragraph 0, run 17\n  [1] inline at paragraph 0, run 21\n"
       "  [2] display at paragraph 1, run 0\n  [3] display at paragraph 3, run 0\n  [4] display at paragraph 5, run 0\n",
       2,
       "Equation [2]:\n  paragraph_index: 1\n  display_mode: true\n  components: [MathSubSuperScript, MathRun, "
       "MathNary, MathSubSuperScript, MathRun, MathSubSuperScript, MathSubSuperScript, MathRun]\n"
       "  raw_xml_length: 1266"},
      // Seven inline equations after a numbering run, one display equation.
      {"openxmlsdk__equation.docx",
       "Equations in 'f' (8 total):\n  [0] inline at paragraph 0, run 1\n  [1] inline at paragraph 1, run 1\n"
       "  [2] inline at paragraph 2, run 1\n  [3] inline at paragraph 3, run 2\n  [4] inline at paragraph 4, run 1\n"
       "  [5] inline at paragraph 5, run 1\n  [6] inline at paragraph 6, run 1\n  [7] display at paragraph 7, run 2\n",
       7,
       "Equation [7]:\n  paragraph_index: 7\n  display_mode: true\n  components: [MathSubSuperScript, MathRun, "
       "MathNary]\n  raw_xml_length: 3146"},
      {"powertools__WC031-Two-Maths-Before.docx",
       "Equations in 'f' (2 total):\n  [0] display at paragraph 1, run 0\n  [1] display at paragraph 2, run 0\n", 0,
       "Equation [0]:\n  paragraph_index: 1\n  display_mode: true\n  components: [MathRun, MathSubSuperScript]\n"
       "  raw_xml_length: 490"},
      // Strict vocabulary, after tables (which count among the body's children).
      {"openxmlsdk__Strict01.docx", "Equations in 'f' (1 total):\n  [0] display at paragraph 43, run 0\n", 0,
       "Equation [0]:\n  paragraph_index: 43\n  display_mode: true\n  components: [MathSubSuperScript, MathRun, "
       "MathNary]\n  raw_xml_length: 3231"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    open("f", c.file);
    EXPECT_EQ(list("f"), c.listing);
    EXPECT_EQ(get("f", c.index), c.description);
    // Closing frees the id "f" for the next file.
    h.ok("close_document", R"({"doc_id":"f"})");
  }
}

// Inserted equations are read back from the saved file as the same
// equations, with the same numbers and descriptions, and a read one can be
// rewritten and deleted like an inserted one.
TEST_F(EquationFileTest, InsertedEquationsKeepTheirNumbersThroughASaveAndAReopening) {
  const std::string source = open("w", "powertools__WC031-Two-Maths-Before.docx");
  // The inline equation goes into paragraph 0, ahead of the two equations of the file, which move
  // from [0] and [1] to [1] and [2]. The display one goes to the end and becomes [3].
  h.ok("insert_equation", R"({"doc_id":"w","components":{"type":"run","text":"x<y"},"display_mode":false,)"
                          R"("paragraph_index":0})");
  h.ok("insert_equation", R"({"doc_id":"w","latex":"\\sum_{i=1}^{n} \\frac{a}{b}"})");
  const std::string listing = list("w");
  // Cut before [3], whose paragraph depends on how many body children the file has.
  EXPECT_EQ(listing.substr(0, listing.find("  [3]")),
            "Equations in 'w' (4 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n"
            "  [2] display at paragraph 2, run 0\n");
  // Taken before the save, so that the reopened file is compared with what the session said and
  // not with constants.
  std::vector<std::string> descriptions;
  for (int i = 0; i < 4; ++i) descriptions.push_back(get("w", i));
  const std::string saved = save("w", "inserted.docx");

  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
  const std::string reread = list("r");
  // Both listings are cut at the bracket because the text in front of it names the session, "w" in
  // one and "r" in the other.
  EXPECT_EQ(reread.substr(reread.find('(')), listing.substr(listing.find('(')));
  for (int i = 0; i < 4; ++i) {
    std::string again = get("r", i);
    EXPECT_EQ(again, descriptions[static_cast<std::size_t>(i)]);
  }

  // Rewritten and deleted as read: the inline one becomes a fraction, the
  // first display one goes with its paragraph.
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"r","index":0,"components":{"type":"fraction",)"
                                    R"("numerator":[{"type":"run","text":"p"}],"denominator":[{"type":"run","text":"q"}]}})"),
            "Updated equation [0].");
  // The paragraph goes with its equation, so the second equation of the file moves from paragraph
  // 2 to paragraph 1, as the next listing shows.
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"r","index":1})"), "Deleted equation [1].");
  const std::string edited = save("r", "edited.docx");
  h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(edited) + "}");
  const std::string last = list("e");
  EXPECT_EQ(last.substr(0, last.find("  [2]")),
            "Equations in 'e' (3 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n");
  const std::string fraction = std::string("<m:oMath ") + kMathNamespace +
                               "><m:f><m:num><m:r><m:t>p</m:t></m:r></m:num><m:den><m:r><m:t>q</m:t></m:r></m:den>"
                               "</m:f></m:oMath>";
  // The length is taken from the XML expected in the file, which ties the description to the bytes
  // that the check after it looks for.
  EXPECT_EQ(get("e", 0), "Equation [0]:\n  paragraph_index: 0\n  display_mode: false\n  components: [MathFraction]\n"
                         "  raw_xml_length: " + std::to_string(fraction.size()));
  EXPECT_NE(mainPart(edited).find(fraction), std::string::npos);
  // The untouched display equation is written as it was read.
  const std::vector<std::string> read = mathElements(mainPart(source));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_NE(mainPart(edited).find(read[1]), std::string::npos);
  EXPECT_EQ(mainPart(edited).find(read[0]), std::string::npos);
  expectNoNewSchemaErrors(source, edited, dir);
}

// In a Strict package an inserted equation is saved under the Strict math
// namespace: the session describes it as the saved file does (its
// raw_xml_length counted the Transitional namespace, 12 characters longer).
TEST_F(EquationFileTest, EquationsInsertedInAStrictPackageAreDescribedAsSaved) {
  open("s", "openxmlsdk__Strict01.docx");
  h.ok("insert_equation", R"({"doc_id":"s","latex":"x^2","paragraph_index":0})");
  h.ok("insert_equation", R"({"doc_id":"s","components":{"type":"run","text":"y"},"display_mode":false,)"
                          R"("paragraph_index":2})");
  // The file had one equation, and with the two inserted ones the listing must count three before
  // the descriptions are compared.
  const std::string listing = list("s");
  ASSERT_NE(listing.find("(3 total)"), std::string::npos) << listing;
  std::vector<std::string> descriptions;
  for (int i = 0; i < 3; ++i) descriptions.push_back(get("s", i));
  const std::string saved = save("s", "strict.docx");
  // Looks for the Transitional math namespace in the whole main part, so neither inserted equation
  // may have brought it in.
  EXPECT_EQ(mainPart(saved).find("schemas.openxmlformats.org/officeDocument/2006/math"), std::string::npos);
  h.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(saved) + "}");
  EXPECT_EQ(list("r").substr(listing.find('(')), listing.substr(listing.find('(')));
  // The descriptions hold raw_xml_length, so they agree only if the session measured the equation
  // with the namespace that is saved.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("r", i), descriptions[static_cast<std::size_t>(i)]) << i;
}

// A read equation is rewritten in its place (a display one keeping its
// justification) or deleted; every equation not edited is saved byte for
// byte as read.
TEST_F(EquationFileTest, ReadEquationsAreRewrittenAndDeletedInPlace) {
  const std::string source = open("q", "openxmlsdk__equation.docx");
  const std::vector<std::string> read = mathElements(mainPart(source));
  ASSERT_EQ(read.size(), 8u);
  const std::string nary = R"({"type":"nary","op":"∑","base":[{"type":"run","text":"k"}]})";
  // The two updates leave the numbering as it is. The deletion comes last because it moves the
  // later equations down by one, and index 7 would then no longer exist.
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"q","index":7,"components":)" + nary + "}"), "Updated equation [7].");
  // Turns an inline equation into a display one where it stands: it stays at run 1 of paragraph 1,
  // behind the run in front of it.
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"q","index":1,"display_mode":true,"components":)" + nary + "}"),
            "Updated equation [1].");
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"q","index":3})"), "Deleted equation [3].");
  // The third paragraph keeps its text around the deleted equation.
  EXPECT_EQ(list("q"),
            "Equations in 'q' (7 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 1\n"
            "  [2] inline at paragraph 2, run 1\n  [3] inline at paragraph 4, run 1\n  [4] inline at paragraph 5, run 1\n"
            "  [5] inline at paragraph 6, run 1\n  [6] display at paragraph 7, run 2\n");
  const std::string saved = save("q", "edited.docx");
  const std::string xml = mainPart(saved);
  // The text begins at the attribute, so that it can be joined to the opening of m:oMathPara. With
  // nothing between the namespace and m:oMath, it matches an m:oMathPara without justification
  // properties.
  const std::string math = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:oMath><m:nary>";
  EXPECT_NE(xml.find("<m:oMathPara " + math), std::string::npos);
  // These numbers are positions in the file as read, not in the listing after the deletion.
  // Equation 4 of the file, for example, is [3] in the session now.
  for (const std::size_t kept : {0u, 2u, 4u, 5u, 6u}) {
    EXPECT_NE(xml.find(read[kept]), std::string::npos) << "equation " << kept << " was rewritten";
  }
  for (const std::size_t gone : {1u, 3u, 7u}) EXPECT_EQ(xml.find(read[gone]), std::string::npos) << gone;
  expectNoNewSchemaErrors(source, saved, dir);
  h.ok("open_document", R"({"doc_id":"again","path":)" + testing::quoted(saved) + "}");
  const std::string before = list("q"), after = list("again");
  EXPECT_EQ(after.substr(after.find('(')), before.substr(before.find('(')));

  // A display equation rewritten keeps its m:oMathParaPr; an equation
  // beside a rewritten one in the same paragraph stays as read.
  const std::string justified = open("j", "pandoc__equations.docx");
  // Equation [3] is a display one with justification. Equation [0] shares paragraph 0 with [1], so
  // rewriting it shows whether its neighbour is left alone.
  h.ok("update_equation", R"({"doc_id":"j","index":3,"components":{"type":"run","text":"z"}})");
  h.ok("update_equation", R"({"doc_id":"j","index":0,"components":{"type":"run","text":"e"}})");
  const std::string rewritten = save("j", "justified.docx");
  // The shared text is cut after its first closing bracket, which leaves just the namespace. The
  // justification must come next, spelled as the file had it, and then the new math.
  EXPECT_NE(mainPart(rewritten).find("<m:oMathPara " + math.substr(0, math.find('>') + 1) +
                                     "<m:oMathParaPr><m:jc m:val=\"center\" /></m:oMathParaPr><m:oMath><m:r><m:t>z"),
            std::string::npos);
  const std::vector<std::string> pandoc = mathElements(mainPart(justified));
  ASSERT_EQ(pandoc.size(), 5u);
  for (const std::size_t kept : {1u, 2u, 4u}) EXPECT_NE(mainPart(rewritten).find(pandoc[kept]), std::string::npos);
  expectNoNewSchemaErrors(justified, rewritten, dir);
}

// What a component tree cannot hold (a tracked change inside the math) is
// not thrown away by a rewrite: the refusal says why and changes nothing,
// and the equation saves as read. Word's own "_GoBack" mark is no such thing.
TEST_F(EquationFileTest, EquationsHoldingMoreThanMathAreKeptAsRead) {
  const std::string source = open("t", "powertools__011-InsertedMathChar.docx");
  EXPECT_EQ(list("t"), "Equations in 't' (1 total):\n  [0] display at paragraph 0, run 0\n");
  // The reply names the element that stands in the way, and the helper checks that the session is
  // as it was before the call.
  EXPECT_EQ(testing::refusedUnchanged(h, "t", "update_equation",
                                      R"({"doc_id":"t","index":0,"components":{"type":"run","text":"z"}})"),
            "Error: Invalid parameter 'index': equation [0] cannot be replaced: it holds a tracked change (w:ins) "
            "that a new component tree would drop; it is kept as read.");
  // An edit elsewhere in the body changes the main part, so the save is one of an edited document,
  // and the refused equation must still come out byte for byte.
  h.ok("insert_paragraph", R"({"doc_id":"t","text":"After"})");
  const std::string saved = save("t", "kept.docx");
  EXPECT_NE(mainPart(saved).find(mathElements(mainPart(source)).at(0)), std::string::npos);

  // The counterpart: the equation of this file can be replaced, so the refusal depends on what an
  // equation holds and not on its having been read from a file.
  open("g", "powertools__RP013-Deleted-Math-Control-Char-Rejected.docx");
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"g","index":0,"components":{"type":"run","text":"z"}})"),
            "Updated equation [0].");
}

}  // namespace equation_tools_test
}  // namespace velnor::server
