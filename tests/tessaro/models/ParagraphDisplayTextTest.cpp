/*
 * Checks the plain text a paragraph shows, as one string joined in document order. Most paragraphs
 * are parsed from small XML pieces put together by the helpers, so the reader and the text
 * flattening are tested together. Others are built or edited in memory, where the text has to
 * follow the current content and not what was once read.
 */
#include "tessaro/models/ParagraphDisplayText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/reader/ParagraphReader.h"
#include "tessaro/reader/ReaderFixture.h"

namespace tessaro {
namespace paragraph_display_text_test {

using namespace std::chrono;

// A w:p read as a document read from a package holds it.
Paragraph read(const std::string& children) {
  // The three collections are empty and made once for all calls, so the resulting text depends on
  // the children alone. The fixed date keeps the clock out of it.
  static const RelationshipsCollection relationships;
  static const std::vector<reader::StyleInfo> styles;
  static const Numbering numbering;
  const reader::BlockReadContext context{relationships, styles, numbering, sys_days{year{2030} / 1 / 1}};
  // The fixture ends with this call, so the returned paragraph must not depend on it.
  readertest::Fixture fixture("<w:p>" + children + "</w:p>");
  return reader::parseParagraph(*fixture.part, fixture.element(), context);
}

// The space attribute marks blanks at the edges as content, which cases such as "see " need. The
// text goes in unescaped, so callers must pass valid XML content.
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string math(const std::string& text) { return "<m:r><m:t>" + text + "</m:t></m:r>"; }
std::string equation(const std::string& inner) { return "<m:oMath>" + inner + "</m:oMath>"; }

// The text in the choice branch is a marker: if it shows up in a result, the wrong branch was
// taken.
std::string alternate(const std::string& fallback) {
  return "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>choice</w:t></w:r></mc:Choice>"
         "<mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent>";
}

TEST(ParagraphDisplayTextTest, ReadParagraphsShowWhatAReaderSees) {
  const struct {
    const char* name;
    std::string children;
    std::string text;
  } cases[] = {
      {"nothing", "", ""},
      {"runs and a hyperlink joined without blanks",
       run("one") + run("two") + "<w:hyperlink w:anchor=\"b\">" + run("link") + "</w:hyperlink>", "onetwolink"},
      // One ordered list of children: a text running from a run into a link is found.
      {"children in document order",
       run("see ") + "<w:hyperlink w:anchor=\"b\">" + run("here") + "</w:hyperlink>" + run(" for details"),
       "see here for details"},
      {"a run's text, then the equation it holds",
       "<w:r><w:t>a</w:t>" + equation(math("x") + math("2")) + "</w:r>", "ax2"},
      {"equations between runs in place",
       run("A") + equation(math("x")) + run("B") + "<m:oMathPara>" + equation(math("y")) + "</m:oMathPara>" + run("C"),
       "AxByC"},
      {"equation structure flattened",
       equation("<m:f><m:num>" + math("1") + "</m:num><m:den>" + math("2") + "</m:den></m:f><m:d><m:e>" + math("z") +
                "</m:e></m:d>"),
       "12z"},
      {"hyperlink: its runs and equations, not other kept children",
       "<w:hyperlink w:anchor=\"b\">" + run("l") + equation(math("y")) +
           "<w:bookmarkStart w:id=\"1\" w:name=\"n\"/></w:hyperlink>",
       "ly"},
      {"simple field result", "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>", "7"},
      {"alternate content: fallback runs", alternate(run("fallback")), "fallback"},
      {"alternate content: an equation standing in its fallback", alternate(equation(math("q"))), "q"},
      {"content control: text of its content, nested controls after",
       "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>" + run("outer") +
           "<w:r><w:delText>gone</w:delText></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
           "<w:sdt><w:sdtPr><w:id w:val=\"2\"/></w:sdtPr><w:sdtContent>" + run("inner") +
           "</w:sdtContent></w:sdt></w:sdtContent></w:sdt>",
       "outerinner"},
      // Kept elements that carry runs show them, as the runs of the paragraph would be.
      {"smart tag text",
       run("Call ") + "<w:smartTag w:uri=\"u\" w:element=\"e\">" + run("Acme") + "</w:smartTag>" + run(" today"),
       "Call Acme today"},
      {"markers add nothing",
       "<w:bookmarkStart w:id=\"1\" w:name=\"n\"/>" + run("a") + "<w:commentRangeStart w:id=\"3\"/>"
       "<w:proofErr w:type=\"spellStart\"/>" + run("b") + "<w:bookmarkEnd w:id=\"1\"/>",
       "ab"},
  };
  for (const auto& c : cases) {
    // The loop reports failures from a single line, so the trace names the case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flattenedDisplayText(read(c.children)), c.text);
  }
}

// Links, controls and alternate content built or edited in memory show what
// they will write.
TEST(ParagraphDisplayTextTest, ChildrenBuiltOrEditedInMemoryShowWhatTheyWrite) {
  Paragraph built("x");
  built.children.emplace_back(Hyperlink::external("h1", "link", "https://example.com", "rId9"));
  built.children.emplace_back(ContentControl::plainText(std::nullopt, std::nullopt, "typed"));
  // The parent has no text of its own, so the last part of the result comes from its nested
  // control: "x", "link", "typed", then "child".
  ContentControl parent = ContentControl::richText(std::nullopt, std::nullopt, "");
  parent.children.push_back(ContentControl::richText(std::nullopt, std::nullopt, run("child")));
  built.children.emplace_back(parent);
  EXPECT_EQ(flattenedDisplayText(built), "xlinktypedchild");

  Paragraph edited = read("<w:hyperlink w:anchor=\"b\">" + run("old") + equation(math("m")) + "</w:hyperlink>");
  // Replacing the link's text swaps its run but keeps the equation it holds, so "old" and "m"
  // become "newm".
  edited.children[0].edit<Hyperlink>()->setText("new");
  EXPECT_EQ(flattenedDisplayText(edited), "newm");

  Paragraph unclosed;
  // The fallback element is never closed, so this XML cannot be parsed. The text then comes from
  // the run passed beside it, giving "r" and not the "q" of the equation.
  unclosed.children.emplace_back(AlternateContent(
      "<mc:AlternateContent><mc:Fallback>" + equation(math("q")) + "</mc:AlternateContent>", {tessaro::Run("r", {})}));
  EXPECT_EQ(flattenedDisplayText(unclosed), "r");
}

}  // namespace paragraph_display_text_test
}  // namespace tessaro
