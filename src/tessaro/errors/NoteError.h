#pragma once

#include <cstdint>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Failures of the footnote and endnote operations; the value is the id or
// the index.
struct NoteErrorCases {
  enum class Case { footnoteNotFound, endnoteNotFound, invalidParagraphIndex };

  static CasedError<NoteErrorCases> footnoteNotFound(std::int64_t id);
  static CasedError<NoteErrorCases> endnoteNotFound(std::int64_t id);
  static CasedError<NoteErrorCases> invalidParagraphIndex(std::int64_t index);
};
using NoteError = CasedError<NoteErrorCases>;

}  // namespace tessaro
