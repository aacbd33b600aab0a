/*
 * Writes a matrix row by row as m:m; an empty row still gives an empty m:mr.
 */
#include "tessaro/math/MathMatrix.h"

#include "tessaro/math/MathComponent.h"

namespace tessaro {

std::string MathMatrix::toOMML() const {
  std::string xml = "<m:m>";
  for (const auto& row : rows) {
    xml += "<m:mr>";
    for (const MathList& cell : row) xml += "<m:e>" + tessaro::toOMML(cell) + "</m:e>";
    xml += "</m:mr>";
  }
  return xml + "</m:m>";
}

std::string MathMatrix::visibleText() const {
  std::string text;
  for (const auto& row : rows) {
    // Neither cells nor rows are separated, so a, b over c, d reads "abcd".
    for (const MathList& cell : row) text += tessaro::visibleText(cell);
  }
  return text;
}

}  // namespace tessaro
