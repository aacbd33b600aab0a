#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// The document library's general error, also the error tool handlers throw.
// Its message (what()) is the whole text a client sees after "Error: ".
struct WordErrorCases {
  enum class Case {
    documentNotOpen,
    documentAlreadyOpen,
    documentNotFound,
    fileNotFound,
    invalidDocx,
    invalidIndex,
    invalidFormat,
    parseError,
    writeError,
    zipError,
    unknownTool,
    missingParameter,
    invalidParameter,
    contentControlNotFound,
    unsupportedSDTType,
    disallowedElement,
    repeatingSectionItemOutOfBounds,
    styleNotFound,
    typeMismatch,
    numIdNotFound,
    abstractNumIdNotFound,
    nestedTooDeep,
    hyperlinkNotFound,
    unknownError,
    trackChangesNotEnabled,
  };

  static CasedError<WordErrorCases> documentNotOpen(const std::string& text);
  static CasedError<WordErrorCases> documentAlreadyOpen(const std::string& text);
  static CasedError<WordErrorCases> documentNotFound(const std::string& text);
  static CasedError<WordErrorCases> fileNotFound(const std::string& path);
  static CasedError<WordErrorCases> invalidDocx(const std::string& text);
  static CasedError<WordErrorCases> invalidIndex(std::int64_t index);
  static CasedError<WordErrorCases> invalidFormat(const std::string& text);
  static CasedError<WordErrorCases> parseError(const std::string& text);
  static CasedError<WordErrorCases> writeError(const std::string& text);
  static CasedError<WordErrorCases> zipError(const std::string& text);
  static CasedError<WordErrorCases> unknownTool(const std::string& name);
  static CasedError<WordErrorCases> missingParameter(const std::string& key);
  static CasedError<WordErrorCases> invalidParameter(const std::string& key, const std::string& reason);
  static CasedError<WordErrorCases> contentControlNotFound(std::int64_t id);
  static CasedError<WordErrorCases> unsupportedSDTType(std::string_view typeName);
  static CasedError<WordErrorCases> disallowedElement(const std::string& element);
  static CasedError<WordErrorCases> repeatingSectionItemOutOfBounds(std::int64_t index, std::int64_t count);
  static CasedError<WordErrorCases> styleNotFound(const std::string& styleId);
  static CasedError<WordErrorCases> typeMismatch(const std::string& expected, const std::string& actual);
  static CasedError<WordErrorCases> numIdNotFound(std::int64_t numId);
  static CasedError<WordErrorCases> abstractNumIdNotFound(std::int64_t abstractNumId);
  static CasedError<WordErrorCases> nestedTooDeep(std::int64_t depth, std::int64_t max);
  static CasedError<WordErrorCases> hyperlinkNotFound(const std::string& id);
  static CasedError<WordErrorCases> unknownError(const std::string& text);
  static CasedError<WordErrorCases> trackChangesNotEnabled();

  // The error as a debugger shows it, not its message: the case name and its
  // values in parentheses, labelled where the case names them, texts quoted
  // and escaped: documentNotFound("nope"), invalidIndex(5),
  // typeMismatch(expected: "paragraph", actual: "table"),
  // trackChangesNotEnabled. Batch tools report caught errors in this form.
  std::string debugDescription() const;
};
using WordError = CasedError<WordErrorCases>;

}  // namespace tessaro
