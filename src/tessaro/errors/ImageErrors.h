#pragma once

#include <string>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Failures of image parts.
struct ImageErrorCases {
  enum class Case { fileNotFound, unsupportedFormat, invalidBase64, dimensionRequired, unsafeFileName };

  static CasedError<ImageErrorCases> fileNotFound(const std::string& path);
  static CasedError<ImageErrorCases> unsupportedFormat(const std::string& format);
  static CasedError<ImageErrorCases> invalidBase64();
  static CasedError<ImageErrorCases> dimensionRequired();
  // A media file name that could escape word/media/ or is not a plain name.
  static CasedError<ImageErrorCases> unsafeFileName(const std::string& name);
};
using ImageError = CasedError<ImageErrorCases>;

// Why a picture's pixel size could not be read. The payload is the
// lower-cased extension or the path; the message is the case name.
struct ImageDimensionsErrorCases {
  enum class Case { unsupportedFormat, fileNotFound, invalidPNG, invalidJPEG };

  static CasedError<ImageDimensionsErrorCases> unsupportedFormat(const std::string& ext);
  static CasedError<ImageDimensionsErrorCases> fileNotFound(const std::string& path);
  static CasedError<ImageDimensionsErrorCases> invalidPNG();
  static CasedError<ImageDimensionsErrorCases> invalidJPEG();
};
using ImageDimensionsError = CasedError<ImageDimensionsErrorCases>;

}  // namespace tessaro
