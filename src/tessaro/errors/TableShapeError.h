#pragma once

#include <cstdint>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Why a row or column deletion was refused: Word opens no table without a
// row and no row without a cell. Nothing was changed.
struct TableShapeErrorCases {
  enum class Case {
    lastRow,
    lastColumn,
    lastCellOfRow,
  };

  static CasedError<TableShapeErrorCases> lastRow();
  static CasedError<TableShapeErrorCases> lastColumn();
  // numbers(): the column, then the row whose only cell it is.
  static CasedError<TableShapeErrorCases> lastCellOfRow(std::int64_t column, std::int64_t row);
};
using TableShapeError = CasedError<TableShapeErrorCases>;

}  // namespace tessaro
