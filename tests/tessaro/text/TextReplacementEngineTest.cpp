/*
 * Runs a table of XML fragments through TextReplacementEngine::flatTextOfContentXML and compares
 * the text each one gives, from ordinary runs to nested controls and malformed markup.
 */
#include "tessaro/text/TextReplacementEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// Wraps one run in depth nested w:customXml elements, all opened before the run and all closed
// after it, so the result is well-formed for each depth from 0 up. The table asks for 20000
// levels, where a reader that recursed once per element would need more than 20000 stack frames to
// reach the word.
std::string nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<w:customXml>";
  xml += "<w:r><w:t>deep</w:t></w:r>";
  for (int i = 0; i < depth; ++i) xml += "</w:customXml>";
  return xml;
}

TEST(TextReplacementEngineTest, FlatTextOfContentXMLReadsTheTextElements) {
  const struct {
    const char* name;
    std::string xml;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"no w:t", "<m:r><m:t>x</m:t></m:r>", ""},
      {"plain text", "just <w:t text", ""},
      {"runs in order, entities decoded",
       "<w:r><w:t>a &amp; </w:t></w:r><w:r><w:t xml:space=\"preserve\"> b </w:t></w:r>", "a &  b "},
      {"any prefix counts once there is a w:t",
       "<w:r><w:t>w</w:t></w:r><m:oMath><m:r><m:t>m</m:t></m:r></m:oMath><a:t>d</a:t>", "wmd"},
      {"deleted text, field instructions and nested controls skipped",
       "<w:r><w:t>a</w:t><w:delText>x</w:delText><w:instrText>PAGE</w:instrText></w:r>"
       "<w:sdt><w:sdtContent><w:r><w:t>inner</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>b</w:t></w:r>",
       "ab"},
      {"text of everything below a t element", "<w:t>a<![CDATA[<b>]]><x>c</x></w:t>", "a<b>c"},
      {"white space alone in a w:t", "<w:r><w:t> </w:t></w:r>", " "},
      {"not well-formed", "<w:r><w:t>a</w:r>", ""},
      {"unbalanced end", "<w:t>a</w:t></w:r>", ""},
      {"deep nesting", nested(20000), "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextReplacementEngine::flatTextOfContentXML(c.xml), c.text);
  }
}

}  // namespace
}  // namespace tessaro
