/*
 * Pins how Word field codes become instruction text and then runs of WordprocessingML. Each kind
 * of field is turned into its instruction by fieldInstructionOf, and toFieldXML wraps that
 * instruction and a cached result in five runs: begin, instruction, separate, result, end. The
 * table of instructions checks the unescaped text for the various kinds, while a few whole-XML
 * comparisons through fiveRuns check the wrapping and escaping. Sequence number formatting, the
 * raw texts of the enumerations and the error messages are tested on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/errors/FieldError.h"
#include "tessaro/models/FieldCode.h"

namespace tessaro {
namespace field_code_test {

// Both arguments go in as they are, already escaped, because the two follow different rules. The
// space on each side of the instruction belongs to the wrapping, which is why the instruction
// table further down has none.
std::string fiveRuns(const std::string& escapedInstruction, const std::string& escapedResult) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
         "<w:r><w:instrText xml:space=\"preserve\"> " +
         escapedInstruction +
         " </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>" +
         escapedResult +
         "</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

TEST(FieldCodeTest, WritesFiveRunsWithInstructionAndResultEscapedDifferently) {
  // The instruction escapes & < > only; the result all five entities and
  // keeps its spaces without xml:space.
  IFField field{"a&b", IFField::ComparisonOperator::notEqual, "x>y", "it's", "no"};
  // Quotes and an apostrophe appear in both the instruction and the result, so the expected text
  // shows the difference: they stay plain in the instruction and become entities here.
  field.cachedResult = " <\"it's\"> ";
  EXPECT_EQ(toFieldXML(field), fiveRuns("IF \"a&amp;b\" &lt;&gt; \"x&gt;y\" \"it's\" \"no\"",
                                        " &lt;&quot;it&apos;s&quot;&gt; "));
  // No result: the fourth run is still written, empty.
  EXPECT_EQ(toFieldXML(SequenceField::figure()), fiveRuns("SEQ Figure", ""));
  // The type-erased wrapper must give the same XML as the concrete field.
  EXPECT_EQ(toFieldXML(AnyFieldCode{SequenceField::figure()}), fiveRuns("SEQ Figure", ""));
}

struct InstructionCase {
  const char* name;
  AnyFieldCode field;
  std::string instruction;
};

TEST(FieldCodeTest, BuildsTheInstructionOfEveryKind) {
  using Op = IFField::ComparisonOperator;
  using Format = SequenceField::SequenceFormat;
  // Both a format and the last-used flag are set; the flag suppresses the format, giving the l
  // switch and no date picture.
  DateTimeField lastUsed{DateTimeFieldType::date, "yyyy", true};
  // The path flag is set on a page field, where it has to be ignored: the p switch is written for
  // file names.
  DocumentInfoField pathOnPage{DocumentInfoFieldType::page, true};
  // Operands of IF stand in quotes even when blank, and a merge field inside one is written as
  // text in braces, not as a nested field. Switch order is fixed by these texts, for example p
  // before h in PAGEREF and s before l in STYLEREF. Among the calculations called without a
  // format, count falls back to a thousands picture, whereas average, max and min write none.
  const std::vector<InstructionCase> cases = {
      {"if", IFField{"a", Op::equal, "b", "yes", "no"}, "IF \"a\" = \"b\" \"yes\" \"no\""},
      {"if less", IFField{"1", Op::lessThanOrEqual, "2", "", ""}, "IF \"1\" <= \"2\" \"\" \"\""},
      {"ifEmpty", IFField::ifEmpty("Name", "none", "some"),
       "IF \"{ MERGEFIELD Name }\" = \"\" \"none\" \"some\""},
      {"ifEquals", IFField::ifEquals("Kind", "A", "t", "f"), "IF \"{ MERGEFIELD Kind }\" = \"A\" \"t\" \"f\""},
      {"sum", CalculationField::sum(true, std::nullopt, "#,##0"), "= SUM(ABOVE) \\# \"#,##0\""},
      {"average left", CalculationField::average(false, "Totals"), "= AVERAGE(LEFT) Totals"},
      {"count", CalculationField::count(true), "= COUNT(ABOVE) \\# \"#,##0\""},
      {"max", CalculationField::max(false), "= MAX(LEFT)"},
      {"min", CalculationField::min(true), "= MIN(ABOVE)"},
      {"multiply", CalculationField::multiply("a", "b", "0.00"), "= a*b \\# \"0.00\""},
      {"today", DateTimeField::today(DateTimeField::DateFormat::shortDate), "DATE \\@ \"yyyy/M/d\""},
      {"created", DateTimeField::created(DateTimeField::DateFormat::longDate), "CREATEDATE \\@ \"yyyy年M月d日\""},
      {"saved custom", DateTimeField::lastSaved(DateTimeField::DateFormat::custom), "SAVEDATE \\@ \"\""},
      {"now", DateTimeField::now(true), "DATE \\@ \"yyyy/M/d H:mm\""},
      {"time", DateTimeField::now(false), "TIME \\@ \"H:mm:ss\""},
      {"last used wins", lastUsed, "DATE \\l"},
      {"page", DocumentInfoField::pageNumber(), "PAGE"},
      {"path only for file name", pathOnPage, "PAGE"},
      {"words", DocumentInfoField::wordCount("#,##0"), "NUMWORDS \\# \"#,##0\""},
      {"file name", DocumentInfoField::fileName(true), "FILENAME \\p"},
      {"author", DocumentInfoField::author(), "AUTHOR"},
      {"ref", ReferenceField::bookmark("Intro", true), "REF Intro \\h"},
      {"pageref", ReferenceField{ReferenceFieldType::pageRef, "Table", true, true}, "PAGEREF Table \\p \\h"},
      {"noteref", ReferenceField{ReferenceFieldType::noteRef, "n1"}, "NOTEREF n1"},
      {"styleref", StyleRefField{1, true}, "STYLEREF 1 \\s"},
      {"styleref both", StyleRefField{-2, true, true}, "STYLEREF -2 \\s \\l"},
      {"seq", SequenceField{"Figure", Format::roman, 1, true}, "SEQ Figure \\* ROMAN \\s 1 \\h"},
      {"seq table", SequenceField::table(2), "SEQ Table \\s 2"},
      {"seq chapter", SequenceField::chapter(), "SEQ Chapter"},
      {"seq lower", SequenceField{"Eq", Format::lowerAlphabetic}, "SEQ Eq \\* alphabetic"},
      {"merge", MergeField::simple("Title"), "MERGEFIELD Title"},
      {"merge context", MergeField::withContext("City", "in ", std::nullopt), "MERGEFIELD City \\b \"in \""},
      {"merge all", MergeField{"T", "<", ">", true, true}, "MERGEFIELD T \\b \"<\" \\f \">\" \\m \\v"},
  };
  for (const auto& c : cases) EXPECT_EQ(fieldInstructionOf(c.field), c.instruction) << c.name;
}

TEST(FieldCodeTest, PageOfTotalIsTwoFieldsAroundASlash) {
  // pageOfTotal returns finished XML and not a field object, since it joins two complete fields
  // with a plain run between them.
  EXPECT_EQ(DocumentInfoField::pageOfTotal(), fiveRuns("PAGE", "") + "<w:r><w:t>/</w:t></w:r>" +
                                                  fiveRuns("NUMPAGES", ""));
}

TEST(FieldCodeTest, FormatsSequenceNumbersAsWordShowsThem) {
  using Format = SequenceField::SequenceFormat;
  // Letters repeat instead of counting in base 26: 27 is one past Z, so A appears twice, and 53 =
  // 2 x 26 + 1 gives three. By that rule 781 would need 31 letters and 40000 forty Ms, so digits
  // are returned. Zero and negative numbers have no Roman or alphabetic form and stay digits too.
  const struct {
    std::int64_t number;
    Format format;
    const char* text;
  } cases[] = {
      {4, Format::arabic, "4"},          {4, Format::roman, "IV"},
      {4, Format::lowerRoman, "iv"},     {4, Format::alphabetic, "D"},
      {4, Format::lowerAlphabetic, "d"}, {1994, Format::roman, "MCMXCIV"},
      {27, Format::alphabetic, "AA"},    {53, Format::lowerAlphabetic, "aaa"},
      {0, Format::roman, "0"},           {-3, Format::alphabetic, "-3"},
      // Past Word's range the digits stand rather than a huge text.
      {781, Format::alphabetic, "781"},  {40000, Format::roman, "40000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSequenceNumber(c.number, c.format), c.text) << c.number;
}

TEST(FieldCodeTest, EnumerationsReadOnlyTheirExactTexts) {
  // Lookup is case-sensitive: date in lower case is not the DATE field type. For sequence formats
  // the raw text includes the switch itself, and its case alone separates lowerRoman from roman.
  EXPECT_EQ(fromRawValue<IFField::ComparisonOperator>("<>"), IFField::ComparisonOperator::notEqual);
  EXPECT_EQ(fromRawValue<DateTimeFieldType>("date"), std::nullopt);
  EXPECT_EQ(fromRawValue<SequenceField::SequenceFormat>("\\* roman"), SequenceField::SequenceFormat::lowerRoman);
  EXPECT_EQ(fromRawValue<DateTimeField::DateFormat>(""), DateTimeField::DateFormat::custom);
  EXPECT_EQ(fromRawValue<CalculationField::Operator>("^"), CalculationField::Operator::power);
}

TEST(FieldCodeTest, FieldErrorMessages) {
  // The descriptions are compared literally, so rewording a message or changing how the argument
  // is appended fails here.
  EXPECT_EQ(FieldError::invalidExpression("1+").errorDescription(), "Invalid field expression: 1+");
  EXPECT_EQ(FieldError::bookmarkNotFound("b").errorDescription(), "Bookmark not found: b");
  EXPECT_EQ(FieldError::invalidFormat("x").errorDescription(), "Invalid format string: x");
  EXPECT_EQ(FieldError::unsupportedFieldType("Q").errorDescription(), "Unsupported field type: Q");
  EXPECT_EQ(FieldError::nestedFieldTooDeep().errorDescription(), "Nested fields exceed maximum depth");
}

}  // namespace field_code_test
}  // namespace tessaro
