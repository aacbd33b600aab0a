/*
 * Builds SEQ field instructions and formats the numbers such fields show. The two are independent:
 * fieldInstruction() writes the format as a switch, while formatSequenceNumber() applies it to a
 * number, passing only values in range to the letter and Roman helpers.
 */
#include "tessaro/models/SequenceField.h"

#include <array>
#include <string>
#include <utility>

namespace tessaro {

SequenceField SequenceField::figure(std::optional<std::int64_t> resetOnHeading) {
  return {"Figure", SequenceFormat::arabic, resetOnHeading};
}
SequenceField SequenceField::table(std::optional<std::int64_t> resetOnHeading) {
  return {"Table", SequenceFormat::arabic, resetOnHeading};
}
SequenceField SequenceField::chapter() { return {"Chapter"}; }

std::string SequenceField::fieldInstruction() const {
  // The identifier "Figure" with format roman, reset level 1 and a hidden result gives SEQ Figure
  // \* ROMAN \s 1 \h.
  std::string out = "SEQ " + identifier;
  if (const std::string_view formatSwitch = rawValue(format); !formatSwitch.empty()) {
    out += " ";
    out += formatSwitch;
  }
  if (resetLevel) out += " \\s " + std::to_string(*resetLevel);
  if (hideResult) out += " \\h";
  return out;
}

namespace {

// Word shows letters up to 780 (thirty Zs) and Roman numerals up to 32767;
// beyond them the decimal digits stand, so no number makes a huge text.
constexpr std::int64_t kLargestLetters = 780;
constexpr std::int64_t kLargestRoman = 32767;

std::string romanNumeral(std::int64_t number, bool upper) {
  static constexpr std::array<std::pair<std::int64_t, std::string_view>, 13> kSteps{{
      {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
      {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
  }};
  std::string out;
  // Taking the largest step first works because the subtractive pairs have their own steps: 1994
  // becomes M, CM, XC, IV.
  for (const auto& [value, numeral] : kSteps) {
    for (; number >= value; number -= value) out += numeral;
  }
  if (!upper) {
    for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Needs a number of at least 1. For 28, 27 % 26 picks B and 27 / 26 + 1 gives two of them: "BB".
std::string letters(std::int64_t number, bool upper) {
  const auto letter = static_cast<char>((upper ? 'A' : 'a') + (number - 1) % 26);
  return std::string(static_cast<std::size_t>((number - 1) / 26 + 1), letter);
}

}  // namespace

std::string formatSequenceNumber(std::int64_t number, SequenceField::SequenceFormat format) {
  using Format = SequenceField::SequenceFormat;
  if (number < 1 || format == Format::arabic) return std::to_string(number);
  switch (format) {
    case Format::alphabetic:
    case Format::lowerAlphabetic:
      // Leaving the switch leads to the decimal digits at the end, so 781 is shown as "781".
      if (number > kLargestLetters) break;
      return letters(number, format == Format::alphabetic);
    case Format::roman:
    case Format::lowerRoman:
      if (number > kLargestRoman) break;
      return romanNumeral(number, format == Format::roman);
    case Format::arabic:
      break;
  }
  return std::to_string(number);
}

}  // namespace tessaro
