#pragma once

#include <string>
#include <string_view>

#include "bridlow/ConversionOptions.h"
#include "bridlow/StreamingOutput.h"

namespace bridlow {

// A converter from one document format into Markdown written to a sink.
class DocumentConverter {
 public:
  virtual ~DocumentConverter() = default;

  // The name of the input format ("docx").
  virtual std::string_view sourceFormat() const noexcept = 0;
  // Reads the document at `input` and writes its conversion into `output`.
  virtual void convert(const std::string& input, StreamingOutput& output, const ConversionOptions& options) const = 0;

  // The whole conversion as text.
  std::string convertToString(const std::string& input, const ConversionOptions& options) const;
  // Into the file at `output`, emptied first (ConversionError::cannotCreateOutput
  // when it cannot be opened); a failed conversion leaves what was written.
  void convertToFile(const std::string& input, const std::string& output, const ConversionOptions& options) const;
  // To standard output (nothing in the server uses it: stdout is the protocol).
  void convertToStdout(const std::string& input, const ConversionOptions& options) const;
};

}  // namespace bridlow
