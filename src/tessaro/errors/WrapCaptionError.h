#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Why caption wrapping refused to run; nothing was changed. The first three
// carry the case name alone as their message (the tool words its reply from
// the case and its payload); the pattern's own failures say what happened.
struct WrapCaptionErrorCases {
  enum class Case {
    patternMissingCaptureGroup,
    scopeNotImplemented,
    bookmarkTemplateMissing,
    invalidPattern,
    patternTimedOut,
  };

  // value(): the pattern's number of capture groups.
  static CasedError<WrapCaptionErrorCases> patternMissingCaptureGroup(std::int64_t actual);
  // payload(): the scope's name ("all").
  static CasedError<WrapCaptionErrorCases> scopeNotImplemented(std::string_view scope);
  static CasedError<WrapCaptionErrorCases> bookmarkTemplateMissing();
  // payload(): the regular-expression engine's reason.
  static CasedError<WrapCaptionErrorCases> invalidPattern(const std::string& reason);
  static CasedError<WrapCaptionErrorCases> patternTimedOut();
};
using WrapCaptionError = CasedError<WrapCaptionErrorCases>;

}  // namespace tessaro
