#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ContentControlEditing.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/NestingLimit.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/Refusal.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace nesting_limit_test {

using operationstest::expectRefused;
using operationstest::ReadPackage;

std::string repeated(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// `count` tables each in the one cell of the last, a paragraph in the
// innermost: 3 levels a table, 3 for the paragraph, its run and text.
std::string nestedTables(int count) {
  return repeated("<w:tbl><w:tr><w:tc>", count) + "<w:p><w:r><w:t>x</w:t></w:r></w:p>" +
         repeated("</w:tc></w:tr></w:tbl>", count);
}

std::string refusal(std::int64_t depth) {
  return "Invalid format: Content XML would put an element " + std::to_string(depth) +
         " levels deep in the document; a document nested deeper than 256 levels cannot be opened again.";
}

TEST(NestingLimitTest, DepthIsThatOfTheDeepestElement) {
  const struct {
    std::string xml;
    std::int64_t depth;
  } cases[] = {
      {"", 0},
      {"text only", 0},
      {"<a/>", 1},
      {"<a><b/></a>", 2},
      {"<a/><b><c><d/></c></b>text<e/>", 3},
      {"<a><!-- <b><c/></b> --></a>", 1},
      {"<a><![CDATA[<b><c/></b>]]></a>", 1},
      {"<a x=\"<b>\"><b/></a>", 2},
      {repeated("<w:p>", 100000) + repeated("</w:p>", 100000), 100000},  // no stack is walked
  };
  for (const auto& c : cases) EXPECT_EQ(elementNestingDepth(c.xml), c.depth) << c.xml.substr(0, 40);

  EXPECT_EQ(requireReadableNesting("Content XML", 254, "<a><b/></a>"), 256);
  try {
    requireReadableNesting("Content XML", 255, "<a><b/></a>");
    ADD_FAILURE() << "not refused";
  } catch (const WordError& e) {
    EXPECT_EQ(std::string(e.what()), refusal(257));
  }
}

// A block control's content stands under w:document, w:body, w:sdt and
// w:sdtContent: content that reaches depth 256 there is saved and read
// again, one level more is refused and changes nothing.
TEST(NestingLimitTest, ControlContentFromTheCallerNestsNoDeeperThanTheReaderReads) {
  ReadPackage read(
      "<w:sdt><w:sdtPr><w:id w:val=\"5\"/><w:richText/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>old</w:t></w:r></w:p>"
      "</w:sdtContent></w:sdt>");
  ASSERT_NE(read.document.body.children[0].asContentControl(), nullptr);

  expectRefused(read.document, [](WordDocument& d) { replaceContentControlContent(d, 5, nestedTables(84)); },
                refusal(259));
  expectRefused(read.document, [](WordDocument& d) { replaceContentControlContent(d, 5, nestedTables(300)); },
                refusal(903));  // measured before it is walked
  WordDocument document = read.document;
  replaceContentControlContent(document, 5, nestedTables(83));
  const std::string path = read.root.input("deep.docx").string();
  DocxWriter::write(document, path);
  EXPECT_NO_THROW(DocxReader::read(path));

  // A new control stands in a new paragraph under w:document and w:body.
  ContentControl control = ContentControl::richText("t", "T", "");
  control.sdt.id = 9;
  control.content = repeated("<w:customXml w:element=\"e\">", 250) + "<w:r><w:t>x</w:t></w:r>" +
                    repeated("</w:customXml>", 250);
  expectRefused(document, [&](WordDocument& d) { insertContentControlParagraph(d, control, 0); }, refusal(257));
  control.content = repeated("<w:customXml w:element=\"e\">", 249) + "<w:r><w:t>x</w:t></w:r>" +
                    repeated("</w:customXml>", 249);
  insertContentControlParagraph(document, control, 0);
  DocxWriter::write(document, path);
  EXPECT_NO_THROW(DocxReader::read(path));
}

}  // namespace nesting_limit_test
}  // namespace tessaro
