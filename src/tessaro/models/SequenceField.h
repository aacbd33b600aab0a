#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/models/ComplexField.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// A SEQ field: numbers the items of one sequence ("Figure", "Table") in
// document order, optionally restarting after each heading of a level.
struct SequenceField {
  // The number format; its raw value is the switch written into the instruction.
  enum class SequenceFormat { arabic, alphabetic, lowerAlphabetic, roman, lowerRoman };

  std::string identifier;
  SequenceFormat format = SequenceFormat::arabic;
  std::optional<std::int64_t> resetLevel{};  // the heading level that restarts numbering
  bool hideResult = false;
  std::optional<std::string> cachedResult{};

  static SequenceField figure(std::optional<std::int64_t> resetOnHeading = std::nullopt);
  static SequenceField table(std::optional<std::int64_t> resetOnHeading = std::nullopt);
  static SequenceField chapter();

  // "SEQ " + identifier, then the format switch, " \s " + level, " \h".
  std::string fieldInstruction() const;

  friend bool operator==(const SequenceField&, const SequenceField&) = default;
};
template <>
struct EnumNames<SequenceField::SequenceFormat> {
  static constexpr std::array<std::string_view, 5> names{"", "\\* ALPHABETIC", "\\* alphabetic", "\\* ROMAN",
                                                          "\\* roman"};
};

// The text a SEQ field shows for `number` in `format`: decimal digits,
// letters (A..Z, then AA, BB, ...: Word repeats the letter) or Roman numerals
// (upper or lower case). Letters need a number from 1 to 780 and numerals one
// from 1 to 32767, as in Word; outside those the decimal digits are given.
std::string formatSequenceNumber(std::int64_t number, SequenceField::SequenceFormat format);

}  // namespace tessaro
