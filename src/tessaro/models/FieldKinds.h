#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/ComplexField.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The field kinds the system builds besides SEQ and the references: IF,
// calculations (=), dates and times, document information and merge fields.
// Operands, names and pictures go into the instruction unchanged.

// IF "left" op "right" "true" "false".
struct IFField {
  enum class ComparisonOperator { equal, notEqual, lessThan, greaterThan, lessThanOrEqual, greaterThanOrEqual };

  std::string leftOperand;
  ComparisonOperator comparisonOperator = ComparisonOperator::equal;
  std::string rightOperand;
  std::string trueText;
  std::string falseText;
  std::optional<std::string> cachedResult{};

  // The left operand is the text "{ MERGEFIELD name }" (plain braces, not a
  // nested field).
  static IFField ifEmpty(const std::string& fieldName, std::string trueText, std::string falseText);
  static IFField ifEquals(const std::string& fieldName, std::string value, std::string trueText,
                          std::string falseText);

  std::string fieldInstruction() const;

  friend bool operator==(const IFField&, const IFField&) = default;
};
template <>
struct EnumNames<IFField::ComparisonOperator> {
  static constexpr std::array<std::string_view, 6> names{"=", "<>", "<", ">", "<=", ">="};
};

// "= expression", an optional bookmark and number picture.
struct CalculationField {
  // The operators an expression may hold; no builder uses them.
  enum class Operator { add, subtract, multiply, divide, percent, power };

  std::string expression;
  std::optional<std::string> bookmark{};
  std::optional<std::string> numberFormat{};
  std::optional<std::string> cachedResult{};

  static CalculationField sum(bool above, std::optional<std::string> bookmark = std::nullopt,
                              std::optional<std::string> format = std::nullopt);
  static CalculationField average(bool above, std::optional<std::string> bookmark = std::nullopt,
                                  std::optional<std::string> format = std::nullopt);
  // Number picture "#,##0".
  static CalculationField count(bool above, std::optional<std::string> bookmark = std::nullopt);
  static CalculationField max(bool above, std::optional<std::string> bookmark = std::nullopt,
                              std::optional<std::string> format = std::nullopt);
  static CalculationField min(bool above, std::optional<std::string> bookmark = std::nullopt,
                              std::optional<std::string> format = std::nullopt);
  static CalculationField multiply(const std::string& bookmark1, const std::string& bookmark2,
                                   std::optional<std::string> format = std::nullopt);

  std::string fieldInstruction() const;

  friend bool operator==(const CalculationField&, const CalculationField&) = default;
};
template <>
struct EnumNames<CalculationField::Operator> {
  static constexpr std::array<std::string_view, 6> names{"+", "-", "*", "/", "%", "^"};
};

enum class DateTimeFieldType { date, time, createDate, saveDate, printDate, editTime };
template <>
struct EnumNames<DateTimeFieldType> {
  static constexpr std::array<std::string_view, 6> names{"DATE",     "TIME",      "CREATEDATE",
                                                          "SAVEDATE", "PRINTDATE", "EDITTIME"};
};

struct DateTimeField {
  // Ready-made date pictures; the raw value is the picture.
  enum class DateFormat { shortDate, longDate, shortDateTime, longDateTime, timeOnly, monthYear, dayMonthYear,
                          iso8601, custom };

  DateTimeFieldType type = DateTimeFieldType::date;
  std::optional<std::string> dateFormat{};  // a date picture such as "yyyy/M/d"
  bool useLastUsedFormat = false;           // \l, which wins over the picture
  std::optional<std::string> cachedResult{};

  static DateTimeField today(DateFormat format);
  static DateTimeField created(DateFormat format);
  static DateTimeField lastSaved(DateFormat format);
  // DATE with "yyyy/M/d H:mm", or TIME with "H:mm:ss".
  static DateTimeField now(bool includeDate);

  std::string fieldInstruction() const;

  friend bool operator==(const DateTimeField&, const DateTimeField&) = default;
};
template <>
struct EnumNames<DateTimeField::DateFormat> {
  static constexpr std::array<std::string_view, 9> names{
      "yyyy/M/d",    "yyyy年M月d日", "yyyy/M/d H:mm", "yyyy年M月d日 H:mm:ss", "H:mm:ss",
      "yyyy年M月", "d/M/yyyy",     "yyyy-MM-dd",    ""};
};

enum class DocumentInfoFieldType {
  page, numPages, sectionPages, fileName, fileSize, author, title, subject, keywords, comments, lastSavedBy,
  revNum, numChars, numWords,
};
template <>
struct EnumNames<DocumentInfoFieldType> {
  static constexpr std::array<std::string_view, 14> names{
      "PAGE",     "NUMPAGES", "SECTIONPAGES", "FILENAME",    "FILESIZE", "AUTHOR",   "TITLE",
      "SUBJECT",  "KEYWORDS", "COMMENTS",     "LASTSAVEDBY", "REVNUM",   "NUMCHARS", "NUMWORDS"};
};

struct DocumentInfoField {
  DocumentInfoFieldType type = DocumentInfoFieldType::page;
  bool includePath = false;           // \p, for FILENAME only
  std::optional<std::string> format{};  // a numeric picture
  std::optional<std::string> cachedResult{};

  static DocumentInfoField pageNumber(std::optional<std::string> format = std::nullopt);
  static DocumentInfoField wordCount(std::optional<std::string> format = std::nullopt);
  static DocumentInfoField fileName(bool withPath);
  static DocumentInfoField author();
  // Not a field but XML: a PAGE field, a run holding "/", a NUMPAGES field.
  static std::string pageOfTotal();

  std::string fieldInstruction() const;

  friend bool operator==(const DocumentInfoField&, const DocumentInfoField&) = default;
};

struct MergeField {
  std::string fieldName;
  std::optional<std::string> textBefore{};  // \b
  std::optional<std::string> textAfter{};   // \f
  bool isMapped = false;                    // \m
  bool verticalFormatting = false;          // \v
  std::optional<std::string> cachedResult{};

  static MergeField simple(std::string fieldName);
  static MergeField withContext(std::string fieldName, std::optional<std::string> before,
                                std::optional<std::string> after);

  std::string fieldInstruction() const;

  friend bool operator==(const MergeField&, const MergeField&) = default;
};

}  // namespace tessaro
