/*
 * An exception whose kind and description are set together: the constructor is private, so new
 * errors are made by the named static factories. A catcher can branch on errorCase() and show
 * errorDescription(), which copies what() into a string.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace bridlow {

// The converter library's failures; what() is the description.
class ConversionError : public std::runtime_error {
 public:
  enum class Case { fileNotFound, cannotCreateOutput, unsupportedFormat, parsingError, invalidDocument, encodingError };

  static ConversionError fileNotFound(const std::string& path);
  static ConversionError cannotCreateOutput(const std::string& path);
  static ConversionError unsupportedFormat(const std::string& what);
  static ConversionError parsingError(const std::string& what);
  static ConversionError invalidDocument(const std::string& what);
  static ConversionError encodingError();

  Case errorCase() const noexcept { return case_; }
  std::string errorDescription() const { return what(); }

 private:
  // The base class keeps its own copy of the text, so a temporary will do.
  ConversionError(Case c, const std::string& description) : std::runtime_error(description), case_(c) {}
  Case case_;
};

}  // namespace bridlow
