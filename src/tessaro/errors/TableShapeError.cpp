#include "tessaro/errors/TableShapeError.h"

#include <string>

namespace tessaro {

TableShapeError TableShapeErrorCases::lastRow() { return {Case::lastRow, "cannot delete the last row of a table"}; }

TableShapeError TableShapeErrorCases::lastColumn() {
  return {Case::lastColumn, "cannot delete the last column of a table"};
}

TableShapeError TableShapeErrorCases::lastCellOfRow(std::int64_t column, std::int64_t row) {
  return {Case::lastCellOfRow,
          "cannot delete column " + std::to_string(column) + ": it is the only cell of row " + std::to_string(row),
          {},
          {column, row}};
}

}  // namespace tessaro
