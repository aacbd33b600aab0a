#include <gtest/gtest.h>

#include <string>

#include "server/WordMCPServer.h"
#include "server/handlers/SessionChecks.h"
#include "server/support/ServerHarness.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace equation_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

constexpr const char* kMathNamespace = "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// A run component nested `depth` levels deep through fraction numerators.
std::string nestedTree(int depth) {
  std::string json = R"({"type":"run","text":"x"})";
  for (int i = 1; i < depth; ++i) json = R"({"type":"fraction","numerator":[)" + json + R"(],"denominator":[]})";
  return json;
}

struct EquationToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { open("e", {"Before"}); }
  void open(const std::string& id, const std::vector<std::string>& paragraphs, WordDocument document = {}) {
    testing::openSession(h, id, std::move(document), paragraphs);
  }
  const WordDocument& doc(const std::string& id = "e") { return h.server.sessions().find(id)->document; }
  std::string documentXML() { return DocxWriter::documentXML(doc()); }
  // A failure leaves the stored document as it was and not dirty.
  std::string refused(const std::string& tool, const std::string& json) {
    return testing::refusedUnchanged(h, "e", tool, json);
  }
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
  EXPECT_EQ(h.ok("get_equation", R"({"doc_id":"e","index":0})"),
            "Equation [0]:\n  paragraph_index: 0\n  display_mode: false\n  components: [MathRun]\n  raw_xml_length: 116");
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
  EXPECT_EQ(doc().modifiedParts, std::set<std::string>{"word/document.xml"});
}

TEST_F(EquationToolsTest, RefusedInsertionsAnswerTheirTextAndChangeNothing) {
  h.ok("insert_table", R"({"doc_id":"e","rows":1,"cols":1})");  // a table to aim at; ignored when absent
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
    SCOPED_TRACE(c.args.substr(0, 200));
    EXPECT_EQ(refused("insert_equation", c.args), c.reply);
  }
  // Unbalanced LaTeX is malformed, worded with the parser's detail.
  const std::string unbalanced = refused("insert_equation", R"({"doc_id":"e","latex":"\\frac{a"})");
  EXPECT_EQ(unbalanced.rfind("Error: insert_equation: malformed LaTeX: ", 0), 0u) << unbalanced;
  EXPECT_NE(unbalanced.find(". Use `components:` for complex expressions."), std::string::npos) << unbalanced;

  // The deepest tree that converts is still far too deep for a document.
  EXPECT_EQ(refused("insert_equation", R"({"doc_id":"e","components":)" + nestedTree(256) + "}"),
            "Error: Invalid format: The equation would put an element 517 levels deep in the document; a document "
            "nested deeper than 256 levels cannot be opened again.");
}

// A \frac nested `depth` times in the numerator, its backslash escaped for JSON.
std::string nestedFraction(int depth) {
  std::string latex = "x";
  for (int i = 0; i < depth; ++i) latex = "\\\\frac{" + latex + "}{y}";
  return latex;
}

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
  h.ok("create_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
  h.ok("insert_paragraph", R"({"doc_id":"m","text":"Lead"})");
  h.ok("insert_table", R"({"doc_id":"m","rows":1,"cols":1})");
  const std::string intoCell = R"(,"into_table_cell":{"table_index":0,"row":0,"col":0})";
  const struct {
    std::string args;
    int depth;  // of the deepest element, m:t
  } fitting[] = {
      {R"("components":)" + nestedTree(125), 255},
      {R"("latex":")" + nestedFraction(124) + "\"", 255},
      {R"("components":)" + nestedTree(126) + R"(,"display_mode":false,"paragraph_index":0)", 256},
      {R"("components":)" + nestedTree(124) + intoCell, 256},
  };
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
  for (const auto& c : fitting) {
    SCOPED_TRACE(c.depth);
    h.ok("insert_equation", R"({"doc_id":"m",)" + c.args + "}");
  }
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args.substr(0, 120));
    EXPECT_EQ(testing::refusedUnchanged(h, "m", c.tool, R"({"doc_id":"m",)" + c.args + "}"), tooDeep(c.depth));
  }
  // The inline equation at its limit, rewritten as deep as it may be.
  EXPECT_EQ(h.ok("update_equation", R"({"doc_id":"m","index":0,"components":)" + nestedTree(126) + "}"),
            "Updated equation [0].");

  h.ok("save_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
  h.ok("close_document", R"({"doc_id":"m"})");
  EXPECT_EQ(h.ok("open_document", R"({"doc_id":"again","path":)" + testing::quoted(path) + "}").rfind("Opened", 0),
            0u);
  // Each of the four equations ends in its one "x".
  const std::string xml = DocxWriter::documentXML(h.doc("again"));
  std::size_t count = 0;
  for (std::size_t at = xml.find("<m:t>x</m:t>"); at != std::string::npos; at = xml.find("<m:t>x</m:t>", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 4u);
}

TEST_F(EquationToolsTest, DisplayEquationsGoWhereTheirAnchorSays) {
  open("t", {"Lead"});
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
  const std::string before = *doc().body.children.get()[1].asParagraph()->children[0].asRun()->rawXML;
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
  EXPECT_EQ(*doc().body.children.get()[1].asParagraph()->children[0].asRun()->rawXML, before);

  // Without display_mode (or with one of another kind) the mode stays.
  EXPECT_EQ(h.ok("update_equation",
                 R"({"doc_id":"e","index":1,"display_mode":"false","components":{"type":"nary","op":"∑","base":[{"type":"run","text":"x"}]}})"),
            "Updated equation [1].");
  const std::string& display = *doc().body.children.get()[1].asParagraph()->children[0].asRun()->rawXML;
  EXPECT_EQ(display.rfind(std::string("<m:oMathPara ") + kMathNamespace + "><m:oMath><m:nary>", 0), 0u) << display;
  EXPECT_EQ(h.ok("update_equation",
                 R"({"doc_id":"e","index":1,"display_mode":false,"components":{"type":"run","text":"y","style":"b"}})"),
            "Updated equation [1].");
  EXPECT_EQ(*doc().body.children.get()[1].asParagraph()->children[0].asRun()->rawXML,
            std::string("<m:oMath ") + kMathNamespace +
                "><m:r><m:rPr><m:sty m:val=\"b\"/></m:rPr><m:t>y</m:t></m:r></m:oMath>");
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"),
            "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] inline at paragraph 1, run 0\n");
}

TEST_F(EquationToolsTest, DeletingTakesAnEmptiedParagraphWithIt) {
  insertDisplayAndInline();
  h.ok("insert_equation", R"({"doc_id":"e","latex":"z"})");
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"e","index":1})"), "Deleted equation [1].");
  ASSERT_EQ(doc().body.children.size(), 2u);  // "Before" and the last display equation
  EXPECT_EQ(h.ok("list_equations", R"({"doc_id":"e"})"),
            "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n");
  // The inline one leaves its paragraph and its text.
  EXPECT_EQ(h.ok("delete_equation", R"({"doc_id":"e","index":0})"), "Deleted equation [0].");
  ASSERT_EQ(doc().body.children.size(), 2u);
  EXPECT_EQ(doc().body.children.get()[0].asParagraph()->getText(), "Before");
  EXPECT_EQ(refused("delete_equation", R"({"doc_id":"e","index":1})"), "Error: Invalid index: 1");
  EXPECT_EQ(refused("get_equation", R"({"doc_id":"e","index":9223372036854775807})"),
            "Error: Invalid index: 9223372036854775807");
}

TEST_F(EquationToolsTest, EquationsSaveReopenAndConvert) {
  insertDisplayAndInline();
  h.ok("insert_equation",
       R"({"doc_id":"e","components":{"type":"subSuperScript","base":[{"type":"run","text":"e"}],"sup":[{"type":"radical","radicand":[{"type":"run","text":"2"}],"degree":[]}]}})");
  TempDir dir;
  const std::string path = dir.file("math.docx");
  DocxWriter::write(doc(), path);
  WordDocument read = DocxReader::read(path);
  const std::string xml = DocxWriter::documentXML(read);
  EXPECT_NE(xml.find("<m:oMathPara"), std::string::npos);
  EXPECT_NE(xml.find("<m:t>x&lt;y</m:t>"), std::string::npos);
  EXPECT_NE(xml.find("<m:sSup>"), std::string::npos);
  read.close();
  const auto soffice = officetest::office();
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  officetest::expectConvertToPDF(*soffice, {path}, dir.path);
}

}  // namespace equation_tools_test
}  // namespace velnor::server
