#include "tessaro/writer/StrictSpelling.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace strict_spelling_test {

// What the model writes, spelled for a Strict package; what Strict spells as
// Transitional does (paragraph and page borders, page margins, a run's tab,
// text, comments) stays byte for byte.
TEST(StrictSpellingTest, TransitionalValuesTakeTheirStrictSpelling) {
  const struct {
    const char* name;
    const char* written;
    const char* strict;
  } cases[] = {
      {"paragraph alignment", R"(<w:pPr><w:jc w:val="left"/></w:pPr><w:pPr><w:jc w:val='right'/></w:pPr>)",
       R"(<w:pPr><w:jc w:val="start"/></w:pPr><w:pPr><w:jc w:val='end'/></w:pPr>)"},
      {"alignments Strict shares", R"(<w:jc w:val="center"/><w:jc w:val="both"/><w:jc w:val="start"/>)",
       R"(<w:jc w:val="center"/><w:jc w:val="both"/><w:jc w:val="start"/>)"},
      {"a level's alignment", R"(<w:lvlJc w:val="left"/>)", R"(<w:lvlJc w:val="start"/>)"},
      {"a tab stop, not a run's tab", R"(<w:tabs><w:tab w:val="right" w:pos="9000"/></w:tabs><w:r><w:tab/></w:r>)",
       R"(<w:tabs><w:tab w:val="end" w:pos="9000"/></w:tabs><w:r><w:tab/></w:r>)"},
      {"indents", R"(<w:ind w:left="720" w:right="360" w:hanging="360" w:leftChars="1"/>)",
       R"(<w:ind w:start="720" w:end="360" w:hanging="360" w:startChars="1"/>)"},
      {"an indent with a kept Strict side: the model's first",
       R"(<w:ind w:left="720" w:hanging="360" w:start="100" w:end="50"/>)",
       R"(<w:ind w:start="720" w:hanging="360" w:end="50"/>)"},
      {"table borders",
       R"(<w:tblBorders><w:top w:val="single"/><w:left w:val="single"/><w:right w:val="nil"/></w:tblBorders>)",
       R"(<w:tblBorders><w:top w:val="single"/><w:start w:val="single"/><w:end w:val="nil"/></w:tblBorders>)"},
      {"cell borders and margins",
       R"(<w:tcBorders><w:left w:val="single"></w:left></w:tcBorders><w:tcMar><w:right w:w="0" w:type="dxa"/></w:tcMar>)",
       R"(<w:tcBorders><w:start w:val="single"></w:start></w:tcBorders><w:tcMar><w:end w:w="0" w:type="dxa"/></w:tcMar>)"},
      {"table cell margins", R"(<w:tblCellMar><w:left w:w="108" w:type="dxa"/></w:tblCellMar>)",
       R"(<w:tblCellMar><w:start w:w="108" w:type="dxa"/></w:tblCellMar>)"},
      {"paragraph and page borders and margins keep their sides",
       R"(<w:pBdr><w:left w:val="single"/></w:pBdr><w:pgBorders><w:right w:val="single"/></w:pgBorders>)"
       R"(<w:pgMar w:left="1440" w:right="1440"/>)",
       R"(<w:pBdr><w:left w:val="single"/></w:pBdr><w:pgBorders><w:right w:val="single"/></w:pgBorders>)"
       R"(<w:pgMar w:left="1440" w:right="1440"/>)"},
      {"percentage widths in fiftieths",
       R"(<w:tblW w:w="5000" w:type="pct"/><w:tcW w:type="pct" w:w="2525"/><w:tcW w:w="1" w:type="pct"/>)",
       R"(<w:tblW w:w="100%" w:type="pct"/><w:tcW w:type="pct" w:w="50.5%"/><w:tcW w:w="0.02%" w:type="pct"/>)"},
      {"widths already a percentage or in twips",
       R"(<w:tblW w:w="50%" w:type="pct"/><w:tcW w:w="2000" w:type="dxa"/>)",
       R"(<w:tblW w:w="50%" w:type="pct"/><w:tcW w:w="2000" w:type="dxa"/>)"},
      {"namespaces with a Strict name",
       R"(<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
       R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:p><w:r><w:drawing>)"
       R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/></w:drawing></w:r></w:p>)",
       R"(<w:ftr xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main" )"
       R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:p><w:r><w:drawing>)"
       R"(<a:graphic xmlns:a="http://purl.oclc.org/ooxml/drawingml/main"/></w:drawing></w:r></w:p>)"},
      {"text, comments and quoted markup",
       R"(<w:t>w:val="left" &lt;w:jc w:val="left"/&gt;</w:t><!-- <w:jc w:val="left"/> -->)"
       R"(<w:jc w:x="a>b" w:val="left"/>)",
       R"(<w:t>w:val="left" &lt;w:jc w:val="left"/&gt;</w:t><!-- <w:jc w:val="left"/> -->)"
       R"(<w:jc w:x="a>b" w:val="start"/>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrictSpelling::spelled(c.written), c.strict);
  }
}

}  // namespace strict_spelling_test
}  // namespace tessaro
