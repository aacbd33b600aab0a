#pragma once

#include <string>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Failures of the bookmark operations; the payload is the name.
struct BookmarkErrorCases {
  enum class Case { invalidName, duplicateName, notFound };

  static CasedError<BookmarkErrorCases> invalidName(const std::string& name);
  static CasedError<BookmarkErrorCases> duplicateName(const std::string& name);
  static CasedError<BookmarkErrorCases> notFound(const std::string& name);
};
using BookmarkError = CasedError<BookmarkErrorCases>;

}  // namespace tessaro
