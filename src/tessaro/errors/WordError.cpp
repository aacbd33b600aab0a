#include "tessaro/errors/WordError.h"

namespace tessaro {

using std::to_string;

WordError WordErrorCases::documentNotOpen(const std::string& text) {
  return {Case::documentNotOpen, "Document not open: " + text};
}
WordError WordErrorCases::documentAlreadyOpen(const std::string& text) {
  return {Case::documentAlreadyOpen, "Document already open: " + text};
}
WordError WordErrorCases::documentNotFound(const std::string& text) {
  return {Case::documentNotFound, "Document not found: " + text};
}
WordError WordErrorCases::fileNotFound(const std::string& path) {
  return {Case::fileNotFound, "File not found: " + path};
}
WordError WordErrorCases::invalidDocx(const std::string& text) {
  return {Case::invalidDocx, "Invalid .docx file: " + text};
}
WordError WordErrorCases::invalidIndex(std::int64_t index) {
  return {Case::invalidIndex, "Invalid index: " + to_string(index), {}, {index}};
}
WordError WordErrorCases::invalidFormat(const std::string& text) {
  return {Case::invalidFormat, "Invalid format: " + text};
}
WordError WordErrorCases::parseError(const std::string& text) {
  return {Case::parseError, "Parse error: " + text};
}
WordError WordErrorCases::writeError(const std::string& text) {
  return {Case::writeError, "Write error: " + text};
}
WordError WordErrorCases::zipError(const std::string& text) {
  return {Case::zipError, "ZIP error: " + text};
}
WordError WordErrorCases::unknownTool(const std::string& name) {
  return {Case::unknownTool, "Unknown tool: " + name};
}
WordError WordErrorCases::missingParameter(const std::string& key) {
  return {Case::missingParameter, "Missing required parameter: " + key};
}
WordError WordErrorCases::invalidParameter(const std::string& key, const std::string& reason) {
  return {Case::invalidParameter, "Invalid parameter '" + key + "': " + reason};
}
WordError WordErrorCases::contentControlNotFound(std::int64_t id) {
  return {Case::contentControlNotFound, "Content control not found: " + to_string(id)};
}
WordError WordErrorCases::unsupportedSDTType(std::string_view typeName) {
  return {Case::unsupportedSDTType,
          "SDT type does not support this operation: " + std::string(typeName),
          {std::string(typeName)}};
}
WordError WordErrorCases::disallowedElement(const std::string& element) {
  return {Case::disallowedElement, "Disallowed element in content XML: " + element, {element}};
}
WordError WordErrorCases::repeatingSectionItemOutOfBounds(std::int64_t index, std::int64_t count) {
  return {Case::repeatingSectionItemOutOfBounds, "Repeating section item index " + to_string(index) +
                                                     " out of bounds (count=" + to_string(count) + ")"};
}
WordError WordErrorCases::styleNotFound(const std::string& styleId) {
  return {Case::styleNotFound, "Style not found: " + styleId};
}
WordError WordErrorCases::typeMismatch(const std::string& expected, const std::string& actual) {
  return {Case::typeMismatch, "Type mismatch: expected " + expected + ", got " + actual};
}
WordError WordErrorCases::numIdNotFound(std::int64_t numId) {
  return {Case::numIdNotFound, "Numbering numId not found: " + to_string(numId)};
}
WordError WordErrorCases::abstractNumIdNotFound(std::int64_t abstractNumId) {
  return {Case::abstractNumIdNotFound, "Numbering abstractNumId not found: " + to_string(abstractNumId)};
}
WordError WordErrorCases::nestedTooDeep(std::int64_t depth, std::int64_t max) {
  return {Case::nestedTooDeep, "Nested table depth " + to_string(depth) + " exceeds maximum " + to_string(max), {},
          {depth, max}};
}
WordError WordErrorCases::hyperlinkNotFound(const std::string& id) {
  return {Case::hyperlinkNotFound, "Hyperlink not found: " + id};
}
WordError WordErrorCases::unknownError(const std::string& text) {
  return {Case::unknownError, "Unknown error: " + text};
}
WordError WordErrorCases::trackChangesNotEnabled() {
  return {Case::trackChangesNotEnabled, "track_changes_not_enabled \u2014 call enable_track_changes first"};
}

}  // namespace tessaro
