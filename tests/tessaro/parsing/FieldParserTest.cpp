/*
 * Checks how fields are found among a paragraph's runs and reported with their run positions. A
 * field may sit whole in the raw XML of one run, or be spread over runs as begin, instruction,
 * separate, result and end. The helpers build such runs by hand in the shape the reader leaves
 * them, and one test goes through the reader itself to tie the two together. An expected
 * ParsedField lists the first run, the last run, the run of the result if there is one, the
 * instruction text and its parsed value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../reader/ReaderFixture.h"
#include "tessaro/models/FieldCode.h"
#include "tessaro/parsing/FieldParser.h"
#include "tessaro/reader/ParagraphReader.h"

namespace tessaro {
namespace field_parser_test {

// Runs as the reader stores a field spread over runs.
Run keptRun(const std::string& name, const std::string& xml) {
  Run run;
  run.rawElements = std::vector<RawElement>{{name, xml}};
  return run;
}
Run charRun(const std::string& type) { return keptRun("fldChar", "<w:fldChar w:fldCharType=\"" + type + "\"/>"); }
Run instrRun(const std::string& text) {
  return keptRun("instrText", "<w:instrText xml:space=\"preserve\">" + text + "</w:instrText>");
}
Run textRun(const std::string& text) { return Run(text, {}); }
// Fills rawXML in place of rawElements: the run is one piece of XML and may hold more than one
// field.
Run wholeRun(const std::string& xml) {
  Run run;
  run.rawXML = xml;
  return run;
}

Paragraph paragraphOf(std::vector<Run> runs) { return Paragraph(std::move(runs), {}); }

// cachedResult can stay unset, as equality ignores it.
ParsedFieldValue sequence(const std::string& id) { return {SequenceField{id}}; }
ParsedFieldValue unknown(const std::string& text) { return {ParsedFieldValue::Unknown{text}}; }

// Run 1 holds two whole fields, and both are reported with 1 as first, last and result run. The
// spread SEQ T field in runs 2 to 6 is left out of the result once whole fields have been found.
TEST(FieldParserTest, FindsWholeFieldsInOneRunBeforeAnySpreadField) {
  const std::string two = toFieldXML(SequenceField{"Figure"}) + toFieldXML(DocumentInfoField::pageNumber());
  Paragraph paragraph = paragraphOf({textRun("Figure "), wholeRun(two), charRun("begin"), instrRun(" SEQ T "),
                                     charRun("separate"), textRun("1"), charRun("end")});
  // A link, and a simple field, are not the paragraph's own runs.
  paragraph.children.insert(paragraph.children.begin(), Hyperlink{});
  // Positions count the paragraph's own runs, not its children: the Hyperlink put in front would
  // otherwise shift these from 1 to 2.
  EXPECT_EQ(FieldParser::parse(paragraph), (std::vector<ParsedField>{
                                                {1, 1, 1, " SEQ Figure ", sequence("Figure")},
                                                {1, 1, 1, " PAGE ", unknown(" PAGE ")},
                                            }));
}

TEST(FieldParserTest, FollowsFieldsSpreadOverRuns) {
  const struct {
    const char* name;
    // Qualified because testing::Test, the base class of the test body, has a private member
    // function Run that hides the type.
    std::vector<tessaro::Run> runs;
    std::vector<ParsedField> expected;
  } cases[] = {
      {"complete",
       {charRun("begin"), instrRun(" SEQ Figure \\* ARABIC "), charRun("separate"), textRun("3"), charRun("end")},
       {{0, 4, 3, " SEQ Figure \\* ARABIC ", sequence("Figure")}}},
      {"no separate",
       {textRun("x"), charRun("begin"), instrRun("SEQ A"), textRun("3"), charRun("end")},
       {{1, 4, std::nullopt, "SEQ A", sequence("A")}}},
      {"the later instruction wins",
       {charRun("begin"), instrRun("SEQ A"), instrRun("SEQ B"), charRun("end")},
       {{0, 3, std::nullopt, "SEQ B", sequence("B")}}},
      {"an inner begin drops the outer field",
       {charRun("begin"), instrRun("SEQ Outer"), charRun("begin"), instrRun("REF x"), charRun("separate"),
        textRun("r"), charRun("end"), charRun("end")},
       {{2, 6, 5, "REF x", {ReferenceField{ReferenceFieldType::ref, "x"}}}}},
      {"no instruction, or no end, reports nothing",
       {charRun("begin"), charRun("end"), charRun("begin"), instrRun("SEQ A")},
       {}},
      {"a tab after the separator is the result",
       {charRun("begin"), instrRun("PAGE"), charRun("separate"), keptRun("tab", "<w:tab/>"), textRun("2"),
        charRun("end")},
       {{0, 5, 3, "PAGE", unknown("PAGE")}}},
      {"an empty text run is no result",
       {charRun("begin"), instrRun("SEQ A"), charRun("separate"), textRun(""), textRun("7"), charRun("end")},
       {{0, 5, 4, "SEQ A", sequence("A")}}},
  };
  // In the inner begin case the field opened at run 0 is dropped, runs 2 to 6 give the REF field
  // with its result at 5, and the end at run 7 closes nothing. The result is the first run with
  // content after the separator, so an empty text at 3 is passed over for 4, while a tab at 3
  // counts. Without a separator there is no result, even if text stands before the end.
  for (const auto& c : cases) EXPECT_EQ(FieldParser::parse(paragraphOf(c.runs)), c.expected) << c.name;
}

// The instruction beside the begin is not taken, so the field reaches its end without one and is
// not reported.
TEST(FieldParserTest, ABeginAndInstructionInOneRunOpenWithoutTheInstruction) {
  tessaro::Run both = charRun("begin");
  both.rawElements->push_back({"instrText", "<w:instrText>SEQ A</w:instrText>"});
  EXPECT_TRUE(FieldParser::parse(paragraphOf({both, charRun("separate"), textRun("1"), charRun("end")})).empty());
}

TEST(FieldParserTest, ReadsTheFieldsOfARunSpreadAsReadFromAPart) {
  using namespace std::chrono;
  const RelationshipsCollection relationships;
  const std::vector<reader::StyleInfo> styles;
  const Numbering numbering;
  const reader::BlockReadContext context{relationships, styles, numbering, sys_days{year{2030} / 1 / 1}};
  // Word writes w:lastRenderedPageBreak into result runs; the run still
  // shows the result.
  const readertest::Fixture fixture(
      "<w:p><w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> SEQ Figure \\* ROMAN </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:lastRenderedPageBreak/><w:t>2</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
  // The six runs are numbered 0 to 5: the text before the field is 0, begin is 1, the result is 4
  // and end is 5, which gives the 1, 5, 4 expected below.
  const Paragraph paragraph = reader::parseParagraph(*fixture.part, fixture.element(), context);
  EXPECT_EQ(FieldParser::parse(paragraph),
            (std::vector<ParsedField>{
                {1, 5, 4, " SEQ Figure \\* ROMAN ", {SequenceField{"Figure", SequenceField::SequenceFormat::roman}}}}));
}

// Texts come back as they stand in the XML: the entity is not decoded, the spaces around c stay,
// and the x between the elements is skipped. A start tag may carry attributes, and an element
// without its end tag yields nothing.
TEST(FieldParserTest, FindsInstructionTextsAsWritten) {
  EXPECT_EQ(FieldParser::instructionTexts("<w:instrText>a &amp; b</w:instrText>x<w:instrText a=\"1\"> c "
                                          "</w:instrText><w:instrText>open"),
            (std::vector<std::string_view>{"a &amp; b", " c "}));
  // A start tag cut off before its closing bracket must end the search, not send it past the end
  // of the text.
  EXPECT_TRUE(FieldParser::instructionTexts("<w:instrText").empty());
}

}  // namespace field_parser_test
}  // namespace tessaro
