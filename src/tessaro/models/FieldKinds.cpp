/*
 * Builds field values through factories and turns them into the instruction text of a field. The
 * factories fill their structs by position, so reordering members in the header changes what they
 * set, and members left out keep their defaults. Each fieldInstruction() starts with the keyword
 * or "=" and appends its parts in a fixed order, separated by single spaces. An optional part is
 * tested for presence, not content, so a set but empty string still writes its switch. The
 * cachedResult of a field is not part of the instruction.
 */
#include "tessaro/models/FieldKinds.h"

#include <utility>

namespace tessaro {

namespace {

std::string mergeFieldOperand(const std::string& fieldName) { return "{ MERGEFIELD " + fieldName + " }"; }

// Picks the cells a table formula covers: "SUM" with above set gives "SUM(ABOVE)", otherwise
// "SUM(LEFT)".
std::string aboveOrLeft(std::string_view function, bool above) {
  return std::string(function) + (above ? "(ABOVE)" : "(LEFT)");
}

}  // namespace

IFField IFField::ifEmpty(const std::string& fieldName, std::string trueText, std::string falseText) {
  return {mergeFieldOperand(fieldName), ComparisonOperator::equal, "", std::move(trueText), std::move(falseText)};
}

IFField IFField::ifEquals(const std::string& fieldName, std::string value, std::string trueText,
                          std::string falseText) {
  return {mergeFieldOperand(fieldName), ComparisonOperator::equal, std::move(value), std::move(trueText),
          std::move(falseText)};
}

// The operator stays outside the quoting that the four texts get. ifEquals("City", "Oslo", "yes",
// "no") gives IF "{ MERGEFIELD City }" = "Oslo" "yes" "no".
std::string IFField::fieldInstruction() const {
  return "IF " + quotedFieldText(leftOperand) + " " + std::string(rawValue(comparisonOperator)) + " " + quotedFieldText(rightOperand) +
         " " + quotedFieldText(trueText) + " " + quotedFieldText(falseText);
}

CalculationField CalculationField::sum(bool above, std::optional<std::string> bookmark,
                                       std::optional<std::string> format) {
  return {aboveOrLeft("SUM", above), std::move(bookmark), std::move(format)};
}
CalculationField CalculationField::average(bool above, std::optional<std::string> bookmark,
                                           std::optional<std::string> format) {
  return {aboveOrLeft("AVERAGE", above), std::move(bookmark), std::move(format)};
}
// Takes no format, unlike its siblings: the picture is fixed and groups thousands, so 1234 shows
// as 1,234.
CalculationField CalculationField::count(bool above, std::optional<std::string> bookmark) {
  return {aboveOrLeft("COUNT", above), std::move(bookmark), "#,##0"};
}
CalculationField CalculationField::max(bool above, std::optional<std::string> bookmark,
                                       std::optional<std::string> format) {
  return {aboveOrLeft("MAX", above), std::move(bookmark), std::move(format)};
}
CalculationField CalculationField::min(bool above, std::optional<std::string> bookmark,
                                       std::optional<std::string> format) {
  return {aboveOrLeft("MIN", above), std::move(bookmark), std::move(format)};
}
// Both names go into the expression and the bookmark member stays unset, or fieldInstruction()
// would append it after the product. "Price" and "Qty" give "= Price*Qty".
CalculationField CalculationField::multiply(const std::string& bookmark1, const std::string& bookmark2,
                                            std::optional<std::string> format) {
  return {bookmark1 + "*" + bookmark2, std::nullopt, std::move(format)};
}

std::string CalculationField::fieldInstruction() const {
  std::string out = "= " + expression;
  if (bookmark) out += " " + *bookmark;
  if (numberFormat) out += " " + quotedSwitch("\\#", *numberFormat);
  return out;
}

DateTimeField DateTimeField::today(DateFormat format) {
  return {DateTimeFieldType::date, std::string(rawValue(format))};
}
DateTimeField DateTimeField::created(DateFormat format) {
  return {DateTimeFieldType::createDate, std::string(rawValue(format))};
}
DateTimeField DateTimeField::lastSaved(DateFormat format) {
  return {DateTimeFieldType::saveDate, std::string(rawValue(format))};
}
// The date form uses DATE, not TIME, and gets its clock part from the picture.
DateTimeField DateTimeField::now(bool includeDate) {
  if (includeDate) return {DateTimeFieldType::date, "yyyy/M/d H:mm"};
  return {DateTimeFieldType::time, "H:mm:ss"};
}

// The last-used switch is tested first because only one source of format may be written. With
// neither set, the bare keyword remains.
std::string DateTimeField::fieldInstruction() const {
  std::string out(rawValue(type));
  if (useLastUsedFormat) {
    out += " \\l";
  } else if (dateFormat) {
    out += " " + quotedSwitch("\\@", *dateFormat);
  }
  return out;
}

// The false fills includePath, which lies between type and format; without it the format would
// land in the wrong member.
DocumentInfoField DocumentInfoField::pageNumber(std::optional<std::string> format) {
  return {DocumentInfoFieldType::page, false, std::move(format)};
}
DocumentInfoField DocumentInfoField::wordCount(std::optional<std::string> format) {
  return {DocumentInfoFieldType::numWords, false, std::move(format)};
}
DocumentInfoField DocumentInfoField::fileName(bool withPath) { return {DocumentInfoFieldType::fileName, withPath}; }
DocumentInfoField DocumentInfoField::author() { return {DocumentInfoFieldType::author}; }

// Returns sibling runs ready to stand in a paragraph, so the result must not be used as an
// instruction or wrapped in another field.
std::string DocumentInfoField::pageOfTotal() {
  return toFieldXML(DocumentInfoField{DocumentInfoFieldType::page}) + "<w:r><w:t>/</w:t></w:r>" +
         toFieldXML(DocumentInfoField{DocumentInfoFieldType::numPages});
}

std::string DocumentInfoField::fieldInstruction() const {
  std::string out(rawValue(type));
  // The type check keeps a stray includePath from adding the path switch to other kinds.
  if (type == DocumentInfoFieldType::fileName && includePath) out += " \\p";
  if (format) out += " " + quotedSwitch("\\#", *format);
  return out;
}

MergeField MergeField::simple(std::string fieldName) { return {std::move(fieldName)}; }
MergeField MergeField::withContext(std::string fieldName, std::optional<std::string> before,
                                   std::optional<std::string> after) {
  return {std::move(fieldName), std::move(before), std::move(after)};
}

// The field name is written bare, while the surrounding texts go through quotedSwitch. Word shows
// those texts only when the merged value is not blank, so "Dear " before an empty name disappears
// with it.
std::string MergeField::fieldInstruction() const {
  std::string out = "MERGEFIELD " + fieldName;
  if (textBefore) out += " " + quotedSwitch("\\b", *textBefore);
  if (textAfter) out += " " + quotedSwitch("\\f", *textAfter);
  if (isMapped) out += " \\m";
  if (verticalFormatting) out += " \\v";
  return out;
}

}  // namespace tessaro
