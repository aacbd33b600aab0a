#include "tessaro/errors/WordError.h"

#include <cstdio>

#include "tessaro/unicode/Utf8.h"

namespace tessaro {

using std::to_string;

WordError WordErrorCases::documentNotOpen(const std::string& text) {
  return {Case::documentNotOpen, "Document not open: " + text, {text}};
}
WordError WordErrorCases::documentAlreadyOpen(const std::string& text) {
  return {Case::documentAlreadyOpen, "Document already open: " + text, {text}};
}
WordError WordErrorCases::documentNotFound(const std::string& text) {
  return {Case::documentNotFound, "Document not found: " + text, {text}};
}
WordError WordErrorCases::fileNotFound(const std::string& path) {
  return {Case::fileNotFound, "File not found: " + path, {path}};
}
WordError WordErrorCases::invalidDocx(const std::string& text) {
  return {Case::invalidDocx, "Invalid .docx file: " + text, {text}};
}
WordError WordErrorCases::invalidIndex(std::int64_t index) {
  return {Case::invalidIndex, "Invalid index: " + to_string(index), {}, {index}};
}
WordError WordErrorCases::invalidFormat(const std::string& text) {
  return {Case::invalidFormat, "Invalid format: " + text, {text}};
}
WordError WordErrorCases::parseError(const std::string& text) {
  return {Case::parseError, "Parse error: " + text, {text}};
}
WordError WordErrorCases::writeError(const std::string& text) {
  return {Case::writeError, "Write error: " + text, {text}};
}
WordError WordErrorCases::zipError(const std::string& text) {
  return {Case::zipError, "ZIP error: " + text, {text}};
}
WordError WordErrorCases::unknownTool(const std::string& name) {
  return {Case::unknownTool, "Unknown tool: " + name, {name}};
}
WordError WordErrorCases::missingParameter(const std::string& key) {
  return {Case::missingParameter, "Missing required parameter: " + key, {key}};
}
WordError WordErrorCases::invalidParameter(const std::string& key, const std::string& reason) {
  return {Case::invalidParameter, "Invalid parameter '" + key + "': " + reason, {key, reason}};
}
WordError WordErrorCases::contentControlNotFound(std::int64_t id) {
  return {Case::contentControlNotFound, "Content control not found: " + to_string(id), {}, {id}};
}
WordError WordErrorCases::unsupportedSDTType(std::string_view typeName) {
  return {Case::unsupportedSDTType,
          "SDT type does not support this operation: " + std::string(typeName), {std::string(typeName)}};
}
WordError WordErrorCases::disallowedElement(const std::string& element) {
  return {Case::disallowedElement, "Disallowed element in content XML: " + element, {element}};
}
WordError WordErrorCases::repeatingSectionItemOutOfBounds(std::int64_t index, std::int64_t count) {
  return {Case::repeatingSectionItemOutOfBounds, "Repeating section item index " + to_string(index) +
                                                     " out of bounds (count=" + to_string(count) + ")", {}, {index, count}};
}
WordError WordErrorCases::styleNotFound(const std::string& styleId) {
  return {Case::styleNotFound, "Style not found: " + styleId, {styleId}};
}
WordError WordErrorCases::typeMismatch(const std::string& expected, const std::string& actual) {
  return {Case::typeMismatch, "Type mismatch: expected " + expected + ", got " + actual, {expected, actual}};
}
WordError WordErrorCases::numIdNotFound(std::int64_t numId) {
  return {Case::numIdNotFound, "Numbering numId not found: " + to_string(numId), {}, {numId}};
}
WordError WordErrorCases::abstractNumIdNotFound(std::int64_t abstractNumId) {
  return {Case::abstractNumIdNotFound, "Numbering abstractNumId not found: " + to_string(abstractNumId), {}, {abstractNumId}};
}
WordError WordErrorCases::nestedTooDeep(std::int64_t depth, std::int64_t max) {
  return {Case::nestedTooDeep,
          "Nested table depth " + to_string(depth) + " exceeds maximum " + to_string(max), {}, {depth, max}};
}
WordError WordErrorCases::hyperlinkNotFound(const std::string& id) {
  return {Case::hyperlinkNotFound, "Hyperlink not found: " + id, {id}};
}
WordError WordErrorCases::unknownError(const std::string& text) {
  return {Case::unknownError, "Unknown error: " + text, {text}};
}
WordError WordErrorCases::trackChangesNotEnabled() {
  return {Case::trackChangesNotEnabled, "track_changes_not_enabled \u2014 call enable_track_changes first"};
}

namespace {

// A text as a quoted literal: quotation mark and backslash escaped, line
// breaks and tabs by name, other controls as \u{hex}.
std::string quotedLiteral(const std::string& text) {
  std::string out = "\"";
  forEachRepairedCodePoint(text, [&out](char32_t c, std::string_view bytes) {
    switch (c) {
      case U'"': out += "\\\""; return;
      case U'\\': out += "\\\\"; return;
      case U'\n': out += "\\n"; return;
      case U'\r': out += "\\r"; return;
      case U'\t': out += "\\t"; return;
      case U'\0': out += "\\0"; return;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
      out += hex;
      return;
    }
    out += bytes;
  });
  return out + "\"";
}

const char* caseName(WordErrorCases::Case c) {
  using Case = WordErrorCases::Case;
  switch (c) {
    case Case::documentNotOpen: return "documentNotOpen";
    case Case::documentAlreadyOpen: return "documentAlreadyOpen";
    case Case::documentNotFound: return "documentNotFound";
    case Case::fileNotFound: return "fileNotFound";
    case Case::invalidDocx: return "invalidDocx";
    case Case::invalidIndex: return "invalidIndex";
    case Case::invalidFormat: return "invalidFormat";
    case Case::parseError: return "parseError";
    case Case::writeError: return "writeError";
    case Case::zipError: return "zipError";
    case Case::unknownTool: return "unknownTool";
    case Case::missingParameter: return "missingParameter";
    case Case::invalidParameter: return "invalidParameter";
    case Case::contentControlNotFound: return "contentControlNotFound";
    case Case::unsupportedSDTType: return "unsupportedSDTType";
    case Case::disallowedElement: return "disallowedElement";
    case Case::repeatingSectionItemOutOfBounds: return "repeatingSectionItemOutOfBounds";
    case Case::styleNotFound: return "styleNotFound";
    case Case::typeMismatch: return "typeMismatch";
    case Case::numIdNotFound: return "numIdNotFound";
    case Case::abstractNumIdNotFound: return "abstractNumIdNotFound";
    case Case::nestedTooDeep: return "nestedTooDeep";
    case Case::hyperlinkNotFound: return "hyperlinkNotFound";
    case Case::unknownError: return "unknownError";
    case Case::trackChangesNotEnabled: return "trackChangesNotEnabled";
  }
  return "unknownError";
}

// The labels of the cases that name their values; empty for the others.
std::vector<const char*> labels(WordErrorCases::Case c) {
  using Case = WordErrorCases::Case;
  switch (c) {
    case Case::repeatingSectionItemOutOfBounds: return {"index", "count"};
    case Case::typeMismatch: return {"expected", "actual"};
    case Case::nestedTooDeep: return {"depth", "max"};
    default: return {};
  }
}

}  // namespace

std::string WordErrorCases::debugDescription() const {
  const auto& error = static_cast<const WordError&>(*this);
  std::vector<std::string> values;
  if (error.errorCase() == Case::unsupportedSDTType) {
    // The value is a kind, not a text: written as the kind, unquoted.
    values.push_back("SDTType." + error.payload());
  } else {
    for (const std::string& text : error.texts()) values.push_back(quotedLiteral(text));
    for (const std::int64_t number : error.numbers()) values.push_back(to_string(number));
  }
  std::string out = caseName(error.errorCase());
  if (values.empty()) return out;
  const std::vector<const char*> names = labels(error.errorCase());
  out += '(';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    if (i < names.size()) out += std::string(names[i]) + ": ";
    out += values[i];
  }
  return out + ')';
}

}  // namespace tessaro
