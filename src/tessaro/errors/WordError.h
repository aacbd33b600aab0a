#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "tessaro/models/SDTType.h"

namespace tessaro {

// The document library's general error, also the error tool handlers throw.
// Its message (what()) is the whole text a client sees after "Error: ".
class WordError : public std::exception {
 public:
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

  static WordError documentNotOpen(const std::string& text);
  static WordError documentAlreadyOpen(const std::string& text);
  static WordError documentNotFound(const std::string& text);
  static WordError fileNotFound(const std::string& path);
  static WordError invalidDocx(const std::string& text);
  static WordError invalidIndex(std::int64_t index);
  static WordError invalidFormat(const std::string& text);
  static WordError parseError(const std::string& text);
  static WordError writeError(const std::string& text);
  static WordError zipError(const std::string& text);
  static WordError unknownTool(const std::string& name);
  static WordError missingParameter(const std::string& key);
  static WordError invalidParameter(const std::string& key, const std::string& reason);
  static WordError contentControlNotFound(std::int64_t id);
  static WordError unsupportedSDTType(SDTType type);
  static WordError disallowedElement(const std::string& element);
  static WordError repeatingSectionItemOutOfBounds(std::int64_t index, std::int64_t count);
  static WordError styleNotFound(const std::string& styleId);
  static WordError typeMismatch(const std::string& expected, const std::string& actual);
  static WordError numIdNotFound(std::int64_t numId);
  static WordError abstractNumIdNotFound(std::int64_t abstractNumId);
  static WordError nestedTooDeep(std::int64_t depth, std::int64_t max);
  static WordError hyperlinkNotFound(const std::string& id);
  static WordError unknownError(const std::string& text);
  static WordError trackChangesNotEnabled();

  Case errorCase() const noexcept { return case_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  WordError(Case c, std::string message) : case_(c), message_(std::move(message)) {}

  Case case_;
  std::string message_;
};

}  // namespace tessaro
