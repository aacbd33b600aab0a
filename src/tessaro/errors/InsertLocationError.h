#pragma once

#include <cstdint>
#include <string>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Why an insert location could not be resolved. The message is the case
// name alone: each tool words its own reply from the case and its payload.
struct InsertLocationErrorCases {
  enum class Case {
    invalidParagraphIndex,
    imageIdNotFound,
    tableIndexOutOfRange,
    tableCellOutOfRange,
    textNotFound,
    inlineModeRequiresParagraphIndex,
  };

  static CasedError<InsertLocationErrorCases> invalidParagraphIndex(std::int64_t index);
  static CasedError<InsertLocationErrorCases> imageIdNotFound(const std::string& imageId);
  static CasedError<InsertLocationErrorCases> tableIndexOutOfRange(std::int64_t tableIndex);
  // numbers(): table index, row, column.
  static CasedError<InsertLocationErrorCases> tableCellOutOfRange(std::int64_t tableIndex, std::int64_t row,
                                                                   std::int64_t col);
  // payload(): the text searched for; value(): the instance.
  static CasedError<InsertLocationErrorCases> textNotFound(const std::string& searchText, std::int64_t instance);
  static CasedError<InsertLocationErrorCases> inlineModeRequiresParagraphIndex();
};
using InsertLocationError = CasedError<InsertLocationErrorCases>;

}  // namespace tessaro
