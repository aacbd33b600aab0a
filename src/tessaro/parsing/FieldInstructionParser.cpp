/*
 * Turns the text of a field instruction into a typed record. Each reader gets its words from
 * tokensAfter, which trims the text, checks the keyword and splits the rest, then takes the first
 * word as the operand and the others as switches. One unknown switch or bad argument rejects the
 * whole instruction, so no record is returned half read. parseFieldInstruction tries the readers
 * in turn and falls back to keeping the text. The tokens are views of the caller's text; what a
 * record keeps as a string is copied.
 */
#include "tessaro/parsing/FieldInstructionParser.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"

namespace tessaro {

namespace {

// Space, tab and the other space separators; line breaks are kept.
bool isTrimmed(char32_t c) { return c == U'\t' || text::isSpaceSeparator(c); }

std::string_view trimSpaces(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  // `first` stays -1 until a character is kept, and `end` moves past each kept one, so inner
  // spaces survive and trailing ones do not. For " SEQ Fig " they end as 1 and 8, which gives the
  // seven bytes "SEQ Fig".
  std::int64_t first = -1;
  std::int64_t end = 0;
  for (std::int64_t i = 0; i < length;) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // An ill-formed sequence is text, never trimmed.
    if (c >= 0 && isTrimmed(static_cast<char32_t>(c))) continue;
    if (first < 0) first = start;
    end = i;
  }
  // Text of nothing but spaces gives an empty view, which matches no keyword.
  if (first < 0) return {};
  return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

// The tokens after `keyword` (which holds its trailing space), or nothing
// when the trimmed instruction does not start with it.
std::optional<std::vector<std::string_view>> tokensAfter(std::string_view instrText, std::string_view keyword) {
  // Trimming comes first, so a bare "SEQ " loses its last space and no longer matches the keyword
  // "SEQ ".
  std::string_view rest = trimSpaces(instrText);
  if (!rest.starts_with(keyword)) return std::nullopt;
  rest.remove_prefix(keyword.size());
  std::vector<std::string_view> tokens;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view token = rest.substr(0, space);
    // Spaces in a row produce empty pieces, which are dropped. A tab between words does not split
    // them and stays inside the token.
    if (!token.empty()) tokens.push_back(token);
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return tokens;
}

std::optional<SequenceField::SequenceFormat> sequenceFormatWord(std::string_view word) {
  using Format = SequenceField::SequenceFormat;
  if (word == "ARABIC") return Format::arabic;
  if (word == "ALPHABETIC") return Format::alphabetic;
  if (word == "alphabetic") return Format::lowerAlphabetic;
  if (word == "ROMAN") return Format::roman;
  if (word == "roman") return Format::lowerRoman;
  return std::nullopt;
}

// Sets the flag each switch token names; false at the first token that names none.
bool readFlagSwitches(const std::vector<std::string_view>& tokens, std::size_t from,
                      std::initializer_list<std::pair<std::string_view, bool*>> switches) {
  for (std::size_t i = from; i < tokens.size(); ++i) {
    const auto known = std::find_if(switches.begin(), switches.end(),
                                    [&](const auto& entry) { return entry.first == tokens[i]; });
    // Flags set by earlier tokens stay set on failure, so callers must discard them when this
    // returns false.
    if (known == switches.end()) return false;
    *known->second = true;
  }
  return true;
}

}  // namespace

std::optional<SequenceField> parseSequenceField(std::string_view instrText) {
  const auto tokens = tokensAfter(instrText, "SEQ ");
  if (!tokens || tokens->empty()) return std::nullopt;
  SequenceField field{std::string((*tokens)[0])};
  for (std::size_t i = 1; i < tokens->size(); ++i) {
    const std::string_view token = (*tokens)[i];
    // A switch that needs an argument but stands last matches no branch below and rejects the
    // instruction.
    const bool hasArgument = i + 1 < tokens->size();
    if (token == "\\*" && hasArgument) {
      // The increment consumes the argument, so the loop does not read it as a switch. In "SEQ
      // Figure \* ARABIC \s 1" the switch at token 1 takes token 2, and the one at token 3 takes
      // token 4.
      const auto format = sequenceFormatWord((*tokens)[++i]);
      if (!format) return std::nullopt;
      field.format = *format;
    } else if (token == "\\s" && hasArgument) {
      const auto level = parseInt64((*tokens)[++i]);
      if (!level) return std::nullopt;
      field.resetLevel = level;
    } else if (token == "\\h") {
      field.hideResult = true;
    } else {
      return std::nullopt;
    }
  }
  return field;
}

std::optional<StyleRefField> parseStyleRefField(std::string_view instrText) {
  const auto tokens = tokensAfter(instrText, "STYLEREF ");
  if (!tokens || tokens->empty()) return std::nullopt;
  // The operand must be an integer; a style name here makes the instruction unreadable for this
  // reader.
  const auto level = parseInt64((*tokens)[0]);
  if (!level) return std::nullopt;
  bool suppressNonDelimiter = false;
  bool insertPositionBeforeRef = false;
  if (!readFlagSwitches(*tokens, 1, {{"\\s", &suppressNonDelimiter}, {"\\l", &insertPositionBeforeRef}})) {
    return std::nullopt;
  }
  return StyleRefField{*level, suppressNonDelimiter, insertPositionBeforeRef};
}

std::optional<ReferenceField> parseReferenceField(std::string_view instrText) {
  static constexpr std::pair<std::string_view, ReferenceFieldType> kKeywords[] = {
      {"REF ", ReferenceFieldType::ref},
      {"PAGEREF ", ReferenceFieldType::pageRef},
      {"NOTEREF ", ReferenceFieldType::noteRef},
  };
  // The order of the keywords does not matter: the match is at the start of the text, so "PAGEREF
  // x" is not taken for "REF ".
  for (const auto& [keyword, type] : kKeywords) {
    const auto tokens = tokensAfter(instrText, keyword);
    if (!tokens) continue;
    // Once a keyword has matched, a failure is final and the other keywords are not tried.
    if (tokens->empty()) return std::nullopt;
    bool includeAboveBelow = false;
    bool createHyperlink = false;
    if (!readFlagSwitches(*tokens, 1, {{"\\p", &includeAboveBelow}, {"\\h", &createHyperlink}})) {
      return std::nullopt;
    }
    return ReferenceField{type, std::string((*tokens)[0]), includeAboveBelow, createHyperlink};
  }
  return std::nullopt;
}

ParsedFieldValue parseFieldInstruction(std::string_view instrText) {
  // At most one reader can accept a text, because no keyword is a prefix of another.
  if (auto sequence = parseSequenceField(instrText)) return {std::move(*sequence)};
  if (auto styleRef = parseStyleRefField(instrText)) return {std::move(*styleRef)};
  if (auto reference = parseReferenceField(instrText)) return {std::move(*reference)};
  // Keeps the text untrimmed, so nothing of an unrecognised instruction is lost.
  return {ParsedFieldValue::Unknown{std::string(instrText)}};
}

}  // namespace tessaro
