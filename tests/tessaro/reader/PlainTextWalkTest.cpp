/*
 * Checks that a direct walk over one body block's XML appends the same text as parsing the block
 * into its model and taking the model's shown text, and that it declines the blocks it does not
 * vouch for. A test wraps an XML fragment in a w:body, builds a Fixture that owns the parsed part,
 * and passes the body's first child to appendPlainBlockText. The returned bool decides the
 * comparison: on true the output must match modelText, on false the output string must be
 * unchanged. The button-field test also compares both roads with literal strings, so they cannot
 * pass by agreeing on a wrong answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/PlainTextWalk.h"

namespace tessaro::reader {
namespace plain_text_walk_test {

using readertest::Fixture;

// Shared by every modelText call, so the model road resolves each block against empty
// relationships, styles and numbering. A case that depended on any of them would need a context of
// its own.
const readertest::EmptyBlockContext kEmpty;

// The text the model road gives for one body block: its model read, then
// its shown text as get_text takes it.
std::string modelText(const XMLPart& part, pugi::xml_node block) {
  // Starts empty because appendShownText adds to its argument; the result is then this block's
  // text alone. The single child is wrapped in a vector because the function works on a list of
  // body children.
  std::string text;
  appendShownText(std::vector<BodyChild>{parseStoryBodyChild(part, block, kEmpty.context)}, text);
  return text;
}

// The pointers refer to string literals, which live for the whole program, so copying a Case into
// the vector is cheap and leaves nothing dangling.
struct Case {
  const char* name;
  const char* block;
  bool vouched;  // whether the walk gives the text itself
};

// Each block the walk vouches for gives what its model gives; each it
// leaves to the model road is refused with the text so far untouched.
TEST(PlainTextWalkTest, GivesWhatTheModelGivesOrLeavesTheBlockToIt) {
  // Vouched blocks come first, then refused ones. Expected text is not listed, since the model
  // supplies it at run time. Several refusals have readable text ahead of the part that causes the
  // refusal: in "an unknown run child" the "a" comes before w:dayLong, so a walk that appended as
  // it went without undoing it would fail. The nested table and the cell without a paragraph mark
  // the limits of what passes as a plain table.
  const std::vector<Case> cases = {
      {"plain runs", R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Bold</w:t></w:r><w:r><w:t xml:space="preserve"> and plain </w:t></w:r></w:p>)", true},
      {"empty paragraph", "<w:p/>", true},
      {"entities and a character reference", "<w:p><w:r><w:t>a &amp; b &lt; c &#x41;&#x1;</w:t></w:r></w:p>", true},
      {"tabs and breaks", R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type="page"/><w:cr/><w:ptab w:relativeTo="margin" w:alignment="right" w:leader="none"/><w:noBreakHyphen/><w:t>d</w:t></w:r></w:p>)", true},
      {"a break whose type is written with a reference", R"(<w:p><w:r><w:t>x</w:t><w:br w:type="pag&#101;"/><w:t>y</w:t></w:r></w:p>)", true},
      {"a symbol shows its character; soft hyphens and rendered page breaks show nothing", R"(<w:p><w:r><w:sym w:font="Wingdings" w:char="F04A"/><w:t>so</w:t><w:softHyphen/><w:t>ft</w:t><w:lastRenderedPageBreak/><w:sym w:font="Symbol"/></w:r></w:p>)", true},
      {"a complex field shows its result", R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)", true},
      {"note and comment references", R"(<w:p><w:r><w:t>see</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:commentReference w:id="0"/></w:r></w:p>)", true},
      {"markers", R"(<w:p><w:bookmarkStart w:id="0" w:name="b"/><w:commentRangeStart w:id="3"/><w:proofErr w:type="spellStart"/><w:r><w:t>in</w:t></w:r><w:proofErr w:type="spellEnd"/><w:permStart w:id="1" w:edGrp="everyone"/><w:permEnd w:id="1"/><w:commentRangeEnd w:id="3"/><w:bookmarkEnd w:id="0"/></w:p>)", true},
      {"markers without ids, kept as read", R"(<w:p><w:bookmarkStart w:name="b"/><w:r><w:t>x</w:t></w:r><w:proofErr w:type="odd"/><w:bookmarkEnd/></w:p>)", true},
      {"a second paragraph properties", R"(<w:p><w:pPr/><w:r><w:t>x</w:t></w:r><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:p>)", true},
      {"ill-formed characters kept out", "<w:p><w:r><w:t>a&#xFFFE;b</w:t></w:r></w:p>", true},
      {"a plain table", R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="10"/></w:tblGrid><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:tcPr><w:tcW w:w="10"/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t><w:br w:type="page"/></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr><w:tr/><w:tr><w:tc><w:p><w:r><w:t>c</w:t><w:tab/></w:r></w:p></w:tc></w:tr></w:tbl>)", true},
      {"a table without rows", R"(<w:tbl><w:tblPr/><w:tblGrid/></w:tbl>)", true},
      {"a hyperlink", R"(<w:p><w:hyperlink w:anchor="x"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)", false},
      {"a simple field", R"(<w:p><w:fldSimple w:instr=" PAGE "><w:r><w:t>3</w:t></w:r></w:fldSimple></w:p>)", false},
      {"tracked changes", R"(<w:p><w:ins w:id="1" w:author="a"><w:r><w:t>new</w:t></w:r></w:ins><w:del w:id="2" w:author="a"><w:r><w:delText>old</w:delText></w:r></w:del></w:p>)", false},
      {"a content control", R"(<w:p><w:sdt><w:sdtContent><w:r><w:t>in control</w:t></w:r></w:sdtContent></w:sdt></w:p>)", false},
      {"a block content control", R"(<w:sdt><w:sdtContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:sdtContent></w:sdt>)", false},
      {"a smart tag", R"(<w:p><w:smartTag w:uri="u" w:element="place"><w:r><w:t>Paris</w:t></w:r></w:smartTag></w:p>)", false},
      {"a text box", R"(<w:p><w:r><w:t>anchor</w:t></w:r><w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml"><v:textbox><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>)", false},
      {"alternate content in a run", R"(<w:p><w:r><mc:AlternateContent><mc:Choice Requires="w14"><w:t>new</w:t></mc:Choice><mc:Fallback><w:t>old</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>)", false},
      {"alternate content in a paragraph", R"(<w:p><mc:AlternateContent><mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>)", false},
      {"math", R"(<w:p><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></w:p>)", false},
      {"ruby", R"(<w:p><w:r><w:ruby><w:rt><w:r><w:t>guide</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>base</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>)", false},
      {"a tab holding a text box", R"(<w:p><w:r><w:tab><w:txbxContent><w:p><w:r><w:t>hidden</w:t></w:r></w:p></w:txbxContent></w:tab></w:r></w:p>)", false},
      {"a marker holding text", R"(<w:p><w:bookmarkStart w:id="1" w:name="b"><w:t>odd</w:t></w:bookmarkStart></w:p>)", false},
      {"a run under another prefix", R"(<w:p><x:r xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><x:t>x</x:t></x:r></w:p>)", false},
      {"an unknown run child", R"(<w:p><w:r><w:t>a</w:t><w:dayLong/></w:r></w:p>)", false},
      {"a nested table", R"(<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>)", false},
      {"a cell without a paragraph", R"(<w:tbl><w:tr><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>)", false},
      {"rows inside a content control", R"(<w:tbl><w:sdt><w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>r</w:t></w:r></w:p></w:tc></w:tr></w:sdtContent></w:sdt></w:tbl>)", false},
      {"a second row properties", R"(<w:tbl><w:tr><w:trPr/><w:tc><w:p/></w:tc><w:trPr/></w:tr></w:tbl>)", false},
      {"a body bookmark", R"(<w:bookmarkStart w:id="0" w:name="b"/>)", false},
      {"a section", R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)", false},
  };
  for (const Case& c : cases) {
    // The fixture must outlive the block, because a pugi node is only a handle into the document
    // that the fixture's part owns.
    const Fixture fixture(std::string("<w:body>") + c.block + "</w:body>");
    // element() is the w:body here, so its first child is the fragment's own root element.
    const pugi::xml_node block = fixture.element().first_child();
    // A non-empty start shows that the walk appends rather than overwrites, and gives a refusal
    // something to leave intact.
    std::string walked = "before\n";
    const bool vouched = appendPlainBlockText(*fixture.part, block, walked);
    // A non-fatal check, so one wrong verdict does not hide the cases after it.
    EXPECT_EQ(vouched, c.vouched) << c.name;
    // Branches on the actual verdict, not the expected one: a block vouched for by mistake still
    // has its text compared with the model's.
    if (vouched) {
      EXPECT_EQ(walked, "before\n" + modelText(*fixture.part, block)) << c.name;
    } else {
      // Text left over from a refused walk would show twice once the model's text was appended to
      // the same string.
      EXPECT_EQ(walked, "before\n") << c.name;
    }
  }
}

// A MACROBUTTON or GOTOBUTTON field has no result: Word shows the text its
// code gives after the macro's name or the destination (a form's "[Click
// here and type a name]"), and so do both roads; get_text showed nothing
// there. Its code may come in pieces with markers between them.
TEST(PlainTextWalkTest, AButtonFieldShowsTheTextItsCodeGives) {
  // Builds a whole complex field from begin, code, optional result and end. Both arguments must
  // already be complete runs or markers, since they are spliced in as markup.
  const auto field = [](const std::string& code, const std::string& result = "") {
    std::string xml = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)" + code;
    // With no result the separate mark is left out too, so the field goes straight from its code
    // to its end.
    if (!result.empty()) xml += R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)" + result;
    return xml + R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  };
  // Puts one piece of field code in a run of its own. The text is not escaped, so a case can pass
  // references such as &amp; for the parser to resolve, but a bare ampersand or less-than sign
  // would break the XML.
  const auto code = [](const std::string& text) {
    return R"(<w:r><w:instrText xml:space="preserve">)" + text + "</w:instrText></w:r>";
  };
  // The runs are std::string because the lambdas build them at run time. The pieces of a code
  // count as one string: " MACRO" and "BUTTON m  Go on" join to a MACROBUTTON whose name is "m"
  // and whose text is "Go on", with both spaces after the name dropped.
  const struct {
    const char* name;
    std::string runs;
    const char* expected;
  } cases[] = {
      {"a macro button", field(code(" MACROBUTTON NoMacro [Click here and type a name] ")),
       "[Click here and type a name]"},
      {"its code in pieces, bookmarks between",
       field(code(" MACROBUTTON NN ") + code("[") + R"(<w:bookmarkStart w:id="4" w:name="n"/>)" + code("Name") +
             R"(<w:bookmarkEnd w:id="4"/>)" + code(" - jump to next field with F11") + code("]")),
       "[Name - jump to next field with F11]"},
      {"the field's name itself in pieces", field(code(" MACRO") + code("BUTTON m  Go on")), "Go on"},
      {"a go-to button, in lower case", field(code(" gotobutton Target Go there")), "Go there"},
      {"a code holding references", field(code(" MACROBUTTON m [A &amp; B&#x21;]")), "[A & B!]"},
      {"a button with no text to show", field(code(" MACROBUTTON m ")), ""},
      {"a button with a result shows the result", field(code(" MACROBUTTON m [x]"), "<w:r><w:t>y</w:t></w:r>"),
       "y"},
      {"another field without a result", field(code(" SEQ Figure \\* ARABIC ")), ""},
      {"a name that only begins like one", field(code(" MACROBUTTONS m [x]")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The "a" and "b" runs show where the field's text lands and that ordinary text resumes after
    // the end mark. A button with no text must therefore give "ab" and the line end.
    const std::string paragraph = "<w:p><w:r><w:t>a</w:t></w:r>" + c.runs + "<w:r><w:t>b</w:t></w:r></w:p>";
    const Fixture fixture("<w:body>" + paragraph + "</w:body>");
    const pugi::xml_node block = fixture.element().first_child();
    std::string walked;
    // These fields are within what the walk vouches for; handing them to the model road would fail
    // here even if the text came out right.
    EXPECT_TRUE(appendPlainBlockText(*fixture.part, block, walked));
    // The paragraph contributes the closing newline, not the field.
    const std::string expected = std::string("a") + c.expected + "b\n";
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(modelText(*fixture.part, block), expected);
  }
}

}  // namespace plain_text_walk_test
}  // namespace tessaro::reader
